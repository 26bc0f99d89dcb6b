#!/usr/bin/env bash
# SIGINT (Ctrl-C) and SIGTERM stop a render while the plug-in works and
# while the result is being written: the command ends with 130 or 143, no
# result and no temporary file remain, and what it started (its Xvfb, the
# server's Wine process) is gone.
source "$(dirname "$0")/lib.sh"

# A prefix of its own: the display this command starts is stopped after it
# ends only if no other command of the prefix still renders on it.
export OMBREL_RENDER_PREFIX=${OMBREL_RENDER_PREFIX}-interrupt

# Noise compresses badly: writing this PNG takes long enough to be caught at it.
vips gaussnoise noise.v 3000 2000 --mean 128 --sigma 60
vips cast noise.v noise8.v uchar
vips bandjoin "noise8.v noise8.v noise8.v" big.png
rm -f noise.v noise8.v

alive() { [ -d "/proc/$1" ] && ! grep -q '^State:[[:space:]]*Z' "/proc/$1/status" 2>/dev/null; }

# signal | stage: the server is rendering, or the result is being written
cases=("INT|rendering" "TERM|rendering" "INT|writing" "TERM|writing")
for c in "${cases[@]}"; do
  IFS='|' read -r signal stage <<<"$c"
  rm -f big-rain.png
  # A session of its own, so the signal goes to the command's process
  # group as a terminal's would.
  (exec setsid "$frontend" -o big-rain.png big.png >said 2>err) &
  pid=$!
  # Every program it started, as they come (the server ends by itself
  # once its last picture is back).
  declare -A started=()
  caught=
  for _ in $(seq 600); do
    for child in $(ps -o pid= --ppid "$pid"); do started[$child]=1; done
    if [ "$stage" = rendering ]; then
      for child in "${!started[@]}"; do
        grep -qa ombrel_render_server "/proc/$child/cmdline" 2>/dev/null && caught=1
      done
    else
      [ -n "$(leftovers)" ] && caught=1
    fi
    [ -n "$caught" ] && break
    alive "$pid" || break
    sleep 0.05
  done
  [ -n "$caught" ] || { fail "$signal while $stage: never got there ($(cat err))"; wait "$pid"; continue; }
  # Into the work a little: the picture is with the plug-in by then.
  [ "$stage" = rendering ] && sleep 0.3
  kill -"$signal" -- "-$pid"
  wait "$pid"
  status=$?
  want=$([ "$signal" = INT ] && echo 130 || echo 143)
  [ "$status" = "$want" ] || fail "$signal while $stage: exit $status, not $want"
  grep -qF "stopped by SIG$signal; unfinished results removed" err || fail "$signal while $stage: said '$(cat err)'"
  [ ! -e big-rain.png ] || fail "$signal while $stage: a result was left"
  [ -z "$(leftovers)" ] || fail "$signal while $stage: left $(leftovers)"
  [ ${#started[@]} -ge 2 ] || fail "$signal while $stage: started ${#started[@]} programs, not Xvfb and the server"
  # The Xvfb ends once the prefix's Wine has ended, a moment later.
  for child in "${!started[@]}"; do
    for _ in $(seq 200); do alive "$child" || break; sleep 0.05; done
    alive "$child" && fail "$signal while $stage: $(tr '\0' ' ' <"/proc/$child/cmdline") still runs"
  done
  unset started
done

finish
