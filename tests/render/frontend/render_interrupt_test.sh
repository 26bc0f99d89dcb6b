#!/usr/bin/env bash
# Signals that land where they say. Each case holds the command, or its
# server, at one stage (OMBREL_TRACE_HOLD: the server started under Wine,
# the server's greeting, the plug-in's Start once it asks for the pixels,
# the result being written), waits until the trace shows it there and
# signals its process group as a terminal would. Then: the exit status,
# the one line that says why (no second message about the server), no
# result and no temporary file left, and nothing the command started still
# running (its server, its Xvfb and the watcher of that, the prefix's Wine).
# Also: an interrupted batch says what was and was not written; Ctrl-Z
# suspends the command with its server and fg resumes both to the same
# result; a command killed outright leaves what the next one (or its
# watcher) removes, and never what another live command holds; a stale
# record of the prefix's Xvfb never makes a command use or stop a process
# that is not its own.
source "$(dirname "$0")/lib.sh"

# A prefix of its own: its display is stopped only once no command of the
# prefix runs, which the checks below wait for.
export OMBREL_RENDER_PREFIX=${OMBREL_RENDER_PREFIX}-interrupt
prefix=$OMBREL_RENDER_PREFIX
program=$(basename "$frontend")

picture make one.png 1500 1000
picture make two.png 64 48

alive() { [ -d "/proc/$1" ] && ! grep -q '^State:[[:space:]]*[ZX]' "/proc/$1/status" 2>/dev/null; }
stopped() { grep -q '^State:[[:space:]]*T' "/proc/$1/status" 2>/dev/null; }

# Each case's commands carry its mark, and so every process they start
# (and each of theirs): what runs of a case can be found.
case_id=0
next_case() { case_id=$((case_id + 1)); }
marked() { OMBREL_INTERRUPT_CASE=$case_id "$@"; }

# Starts the command held at HOLD ("" for none) in a session of its own, so
# that its process group is the command alone, as at a terminal.
start() {
  local hold=$1
  shift
  rm -f said err  # what a case waits for is in the new ones only
  (export OMBREL_TRACE=1 OMBREL_TRACE_HOLD="$hold" OMBREL_INTERRUPT_CASE=$case_id
   exec setsid "$frontend" "$@" >said 2>err) &
  pid=$!
}

# Waits until the trace shows STAGE; false when the command ended first.
reached() {
  for _ in $(seq 600); do
    grep -qx "trace  *[0-9.]* s  $1" err && return 0
    alive "$pid" || return 1
    sleep 0.05
  done
  return 1
}

# Starts a new case's command held at STAGE; true once it is there, and
# otherwise a failure of the case NAME.
held_at() {
  local name=$1 stage=$2
  shift 2
  next_case
  start "$stage" "$@"
  reached "$stage" && return 0
  fail "$name: never got to '$stage': $(said_on_stderr)"
  kill -KILL "$pid" 2>/dev/null
  wait "$pid"
  return 1
}

# The processes carrying the case's mark.
of_case() {
  local environ id
  for environ in $(grep -lzx "OMBREL_INTERRUPT_CASE=$case_id" /proc/[0-9]*/environ 2>/dev/null); do
    id=${environ#/proc/} id=${id%/environ}
    alive "$id" && echo "$id $(tr '\0' ' ' <"/proc/$id/cmdline" 2>/dev/null | cut -c1-60)"
  done
}

# Waits until nothing of the case runs (the Xvfb's watcher stops it once the
# prefix's Wine has ended, a few seconds after the command); prints what
# still runs when it does not come to that.
settled() {
  local left
  for _ in $(seq 400); do
    left=$(of_case)
    [ -z "$left" ] && return 0
    sleep 0.05
  done
  echo "$left"
}

# The server's process, a child of the command's.
server_of() {
  local child
  for child in $(ps -o pid= --ppid "$1"); do
    grep -qa ombrel_render_server "/proc/$child/cmdline" 2>/dev/null && echo "$child"
  done
}

# Lines on stderr other than the trace.
said_on_stderr() { grep -v '^trace ' err; }

number_of() { case $1 in HUP) echo 1 ;; INT) echo 2 ;; QUIT) echo 3 ;; TERM) echo 15 ;; esac; }

next_case
marked render -o reference.png one.png || fail "the reference render: exit $status ($(cat err))"
left=$(settled) || fail "the reference render: still running: $left"

# stage held | a later stage it must not reach
stages=(
  "server starting|server greeted"
  "server greeted|server rendering 1"
  "server rendering 1|result coming 1"
  "writing 1|result written 1"
)
for s in "${stages[@]}"; do
  IFS='|' read -r stage later <<<"$s"
  for signal in INT TERM HUP QUIT; do
    name="SIG$signal at '$stage'"
    rm -f one-rain.png
    held_at "$name" "$stage" -o one-rain.png one.png || continue
    kill -"$signal" -- "-$pid"
    wait "$pid"
    status=$?
    want=$((128 + $(number_of "$signal")))
    [ "$status" = "$want" ] || fail "$name: exit $status, not $want"
    ! grep -q "  $later\$" err || fail "$name: the hold did not hold: it went on to '$later'"
    [ "$(said_on_stderr)" = "$program: stopped by SIG$signal; unfinished results removed" ] ||
      fail "$name: said '$(said_on_stderr)'"
    [ ! -s said ] || fail "$name: printed '$(cat said)'"
    [ ! -e one-rain.png ] || fail "$name: a result was left"
    [ -z "$(leftovers)" ] || fail "$name: left $(leftovers)"
    left=$(settled) || fail "$name: still running: $left"
  done
done

# A batch stopped while its third picture is written: the first was
# written, the second failed, the third and fourth were not written; the
# summary says which, each name as it can be typed again. One server, so
# that the third is written only after the first.
mkdir batch
cp two.png $'three\nlines.png'
if held_at batch "writing 3" --jobs 1 --out-dir batch one.png missing.png $'three\nlines.png' two.png; then
  kill -TERM -- "-$pid"
  wait "$pid"
  status=$?
  [ "$status" = 143 ] || fail "batch: exit $status, not 143"
  said_written "[1/4] one.png -> batch/one-rain.png: 1500 x 1000; amount 40, size 20" ||
    fail "batch: no line for one.png in '$(cat said)'"
  [ "$(tail -1 said)" = "1 of 4 pictures written; 1 failed: missing.png; 2 not written, stopped by SIGTERM: \$'three\\nlines.png' two.png" ] ||
    fail "batch: summary '$(tail -1 said)'"
  [ "$(wc -l <said)" = 2 ] || fail "batch: printed '$(cat said)'"
  [ "$(said_on_stderr)" = "$program: [2/4] missing.png: no such file
$program: stopped by SIGTERM; unfinished results removed" ] || fail "batch: said '$(said_on_stderr)'"
  [ "$(ls -A batch)" = one-rain.png ] || fail "batch: the folder holds $(ls -A batch)"
  left=$(settled) || fail "batch: still running: $left"
fi

# Stopped while a result is written into folders made for it (--recursive):
# they go with the unfinished result; those holding a result stay.
mkdir -p tree/a-done tree/b-cut/deeper
cp two.png tree/a-done/two.png
cp one.png tree/b-cut/deeper/one.png
mkdir made
if held_at "--recursive" "writing 2" --jobs 1 --recursive --out-dir made tree; then
  kill -INT -- "-$pid"
  wait "$pid"
  status=$?
  [ "$status" = 130 ] || fail "--recursive: exit $status, not 130"
  [ "$(cd made && find . -mindepth 1 | LC_ALL=C sort | paste -sd' ' -)" = "./tree ./tree/a-done ./tree/a-done/two-rain.png" ] ||
    fail "--recursive: the results' folder holds $(cd made && find . -mindepth 1 | paste -sd' ' -)"
  left=$(settled) || fail "--recursive: still running: $left"
fi

# A batch stopped while its first picture waits: the results after it that
# are whole are put in place, with their lines, in the pictures' order; a
# refusal among them is said in its turn; the summary says what was not
# written. The same for any number of servers (the one holding the first
# picture takes no other).
cp two.png four.png
cp two.png five.png
for jobs in 2 4; do
  name="finished results, --jobs $jobs"
  rm -rf kept && mkdir kept
  held_at "$name" "decoding 1" --jobs $jobs --out-dir kept one.png two.png missing.png four.png five.png || continue
  for _ in $(seq 400); do
    [ "$(grep -c '  result ready [245]$' err)" = 3 ] && break
    sleep 0.05
  done
  kill -INT -- "-$pid"
  wait "$pid"
  status=$?
  [ "$status" = 130 ] || fail "$name: exit $status, not 130"
  [ "$(cat said)" = "[2/5] two.png -> kept/two-rain.png: 64 x 48; amount 40, size 20
[4/5] four.png -> kept/four-rain.png: 64 x 48; amount 40, size 20
[5/5] five.png -> kept/five-rain.png: 64 x 48; amount 40, size 20
3 of 5 pictures written; 1 failed: missing.png; 1 not written, stopped by SIGINT: one.png" ] || fail "$name: printed '$(cat said)'"
  [ "$(said_on_stderr)" = "$program: [3/5] missing.png: no such file
$program: stopped by SIGINT; unfinished results removed" ] || fail "$name: said '$(said_on_stderr)'"
  [ "$(ls -A kept | tr '\n' ' ')" = "five-rain.png four-rain.png two-rain.png " ] || fail "$name: the folder holds $(ls -A kept)"
  for k in two four five; do
    pngcheck -q "kept/$k-rain.png" >/dev/null || fail "$name: $k-rain.png is not a whole picture"
  done
  left=$(settled) || fail "$name: still running: $left"
done

# Stopped while the dialog is the person's (--interactive): the command
# waits for the prefix's Wine to leave the person's display before it
# ends, and says nothing of the server it killed meanwhile.
if [ -n "${DISPLAY:-}" ]; then
  if held_at --interactive "server greeted" --interactive -o one-rain.png one.png; then
    kill -INT -- "-$pid"
    wait "$pid"
    status=$?
    [ "$status" = 130 ] || fail "--interactive: exit $status, not 130"
    [ "$(said_on_stderr)" = "$program: stopped by SIGINT; unfinished results removed" ] ||
      fail "--interactive: said '$(said_on_stderr)'"
    left=$(settled) || fail "--interactive: still running: $left"
  fi
fi

# Ctrl-Z at each stage, then fg. Suspended, the command and its server
# (at the server's stages) are stopped and nothing is said; continued,
# and the hold released, they end as an uninterrupted command does, with
# the same result.
for s in "${stages[@]}"; do
  stage=${s%%|*}
  name="SIGTSTP at '$stage'"
  rm -f one-rain.png release
  OMBREL_TRACE_HOLD_RELEASE=$work/release held_at "$name" "$stage" -o one-rain.png one.png || continue
  server=$(server_of "$pid")
  [[ $stage != server* ]] || [ -n "$server" ] || fail "$name: no server found"
  kill -TSTP -- "-$pid"
  for _ in $(seq 200); do stopped "$pid" && break; sleep 0.02; done
  stopped "$pid" || fail "$name: the command did not stop"
  if [ -n "$server" ] && alive "$server"; then
    stopped "$server" || fail "$name: the server was not suspended with the command"
  fi
  before=$(cat said err | md5sum)
  kill -CONT -- "-$pid"
  for _ in $(seq 200); do stopped "$pid" || break; sleep 0.02; done
  ! stopped "$pid" || fail "$name: the command did not continue"
  if [ -n "$server" ] && alive "$server"; then
    ! stopped "$server" || fail "$name: the server was not continued with the command"
  fi
  [ "$(cat said err | md5sum)" = "$before" ] || fail "$name: said something: $(tail -2 err)"
  touch release
  wait "$pid"
  status=$?
  [ "$status" = 0 ] || fail "$name: exit $status after fg ($(said_on_stderr))"
  cmp -s one-rain.png reference.png || fail "$name: the result is not the uninterrupted one"
  [ -z "$(said_on_stderr)" ] || fail "$name: said '$(said_on_stderr)'"
  left=$(settled) || fail "$name: still running: $left"
done

# Suspended, then stopped as a shell's kill %1 does (SIGTERM, SIGCONT).
rm -f one-rain.png
if held_at "suspended, then SIGTERM" "server rendering 1" -o one-rain.png one.png; then
  kill -TSTP -- "-$pid"
  for _ in $(seq 200); do stopped "$pid" && break; sleep 0.02; done
  kill -TERM -- "-$pid"
  kill -CONT -- "-$pid"
  wait "$pid"
  status=$?
  [ "$status" = 143 ] || fail "suspended, then SIGTERM: exit $status"
  [ ! -e one-rain.png ] && [ -z "$(leftovers)" ] || fail "suspended, then SIGTERM: left a result or $(leftovers)"
  left=$(settled) || fail "suspended, then SIGTERM: still running: $left"
fi

# Killed outright (SIGKILL) inside Start: the server goes with the command,
# and the Xvfb's watcher stops the Xvfb.
if held_at "SIGKILL in Start" "server rendering 1" -o one-rain.png one.png; then
  kill -KILL "$pid"
  wait "$pid"
  left=$(settled) || fail "SIGKILL in Start: still running: $left"
fi

# Killed outright while writing, the command leaves its temporary file; the
# next command writing into that folder removes it, as the owner is gone.
if held_at "SIGKILL while writing" "writing 1" -o one-rain.png one.png; then
  kill -KILL "$pid"
  wait "$pid"
  [ -n "$(leftovers)" ] || fail "SIGKILL while writing: no temporary file to remove (the case shows nothing)"
  left=$(settled) || fail "SIGKILL while writing: still running: $left"
  next_case
  marked render -o two-rain.png two.png || fail "after SIGKILL: exit $status ($(cat err))"
  [ -z "$(leftovers)" ] || fail "after SIGKILL: the next command left $(leftovers)"
  left=$(settled) || fail "after SIGKILL: still running: $left"
  rm -f two-rain.png
fi

# Held while it writes, over a result of an earlier command, the command
# meets what it cannot go on from: its hidden file removed by someone, so
# that the rename fails (the file it would replace stays, and no line
# says it was written), or a fault (a bug, as SIGSEGV or SIGABRT stands
# for here), whose handler removes the hidden file before the command dies
# of it.
# name | what happens while it is held | exit status | what stderr says besides the trace
held_cases=(
  "the rename failing|rm -f .one-rain.png.ombrel-*|1|$program: one.png: cannot write one-rain.png: No such file or directory"
  "SIGSEGV while writing|kill -SEGV \$pid|139|"
  "SIGABRT while writing|kill -ABRT \$pid|134|"
)
for c in "${held_cases[@]}"; do
  IFS='|' read -r name action code says <<<"$c"
  cp two.png one-rain.png
  rm -f release
  OMBREL_TRACE_HOLD_RELEASE=$work/release held_at "$name" "writing 1" -o one-rain.png one.png || continue
  [ -n "$(leftovers)" ] || fail "$name: no hidden file while it writes"
  eval "$action"
  touch release
  wait "$pid"
  status=$?
  [ "$status" = "$code" ] || fail "$name: exit $status, not $code"
  [ "$(said_on_stderr)" = "$says" ] || fail "$name: said '$(said_on_stderr)'"
  [ ! -s said ] || fail "$name: printed '$(cat said)'"
  identical one-rain.png two.png || fail "$name: the result there before is gone or changed"
  [ -z "$(leftovers)" ] || fail "$name: left $(leftovers)"
  left=$(settled) || fail "$name: still running: $left"
done
rm -f one-rain.png

# A live command's temporary file is its own: another command writing into
# the same folder leaves it, and its command removes it when stopped.
if held_at "beside a live command" "writing 1" -o one-rain.png one.png; then
  held=$(leftovers)
  marked render -o two-rain.png two.png || fail "beside a live command: exit $status ($(cat err))"
  [ "$(leftovers)" = "$held" ] || fail "beside a live command: its temporary file $held became '$(leftovers)'"
  kill -INT -- "-$pid"
  wait "$pid"
  [ -z "$(leftovers)" ] || fail "beside a live command: left $(leftovers) once stopped"
  left=$(settled) || fail "beside a live command: still running: $left"
  rm -f two-rain.png
fi

# A stale record of the prefix's Xvfb (its process gone, the id since
# taken by another Xvfb) names a process by its id but not its start time:
# the command starts an Xvfb of its own and leaves the stranger alone.
exec 5< <(Xvfb -displayfd 1 -screen 0 320x240x24 -nolisten tcp 2>/dev/null & echo "pid $!")
read -r _ stranger <&5
read -r stranger_display <&5
trap 'kill "$stranger" 2>/dev/null; rm -rf "$work"' EXIT
if [ -n "$stranger_display" ] && alive "$stranger"; then
  echo "$stranger_display $stranger 1 $stranger 1" >"$prefix.display"
  rm -f release
  if OMBREL_TRACE_HOLD_RELEASE=$work/release held_at "stale record" "server greeted" -o one-rain.png one.png; then
    read -r number xvfb _ <"$prefix.display"
    [ "$xvfb" != "$stranger" ] && [ "$number" != "$stranger_display" ] ||
      fail "stale record: the command took up the stranger (display $number, process $xvfb)"
    tr '\0' '\n' <"/proc/$xvfb/cmdline" 2>/dev/null | head -1 | grep -q 'Xvfb$' ||
      fail "stale record: the record names process $xvfb, no Xvfb"
    touch release
    wait "$pid"
    status=$?
    [ "$status" = 0 ] || fail "stale record: exit $status ($(said_on_stderr))"
  fi
  left=$(settled) || fail "stale record: still running: $left"
  alive "$stranger" || fail "stale record: the command stopped an Xvfb that was not its own"
  kill "$stranger"
else
  fail "stale record: the stranger Xvfb did not start"
fi
exec 5<&-

# Stopped while the render prefix is made: the making (Wine's runner and
# what it started) stops with the command, no half-made prefix is left
# where the commands look for one, and the next command makes it whole and
# removes what the cut-short making left. Wine's runner is a stand-in whose
# preparation takes its time when told to, and whose server is the fake.
use_fake_server
cat >slow-wine-run <<SPY
#!/usr/bin/env bash
# wine-run --prefix PREFIX ...: half the prefix, a wait when told, the rest.
prefix=\$2
shift 2
if [ "\$1" = --prepare ]; then
  : >"\$prefix/half"
  [ -e "$work/slow" ] && sleep 60
  : >"\$prefix/whole"
  exit 0
fi
exec "$fake"
SPY
chmod +x slow-wine-run
export OMBREL_WINE_RUN=$work/slow-wine-run OMBREL_RENDER_PREFIX=$work/new-prefix
touch slow
rm -f one-rain.png
next_case
start "" -o one-rain.png one.png
for _ in $(seq 200); do compgen -G "$work/new-prefix.making-*/half" >/dev/null && break; sleep 0.05; done
if compgen -G "$work/new-prefix.making-*/half" >/dev/null; then
  kill -INT -- "-$pid"
  wait "$pid"
  status=$?
  [ "$status" = 130 ] || fail "stopped making the prefix: exit $status, not 130"
  [ "$(said_on_stderr | tail -1)" = "$program: stopped by SIGINT; unfinished results removed" ] ||
    fail "stopped making the prefix: said '$(said_on_stderr)'"
  [ ! -e new-prefix ] || fail "stopped making the prefix: a half-made prefix is in place ($(ls -A new-prefix))"
  left=$(settled) || fail "stopped making the prefix: still running: $left"
  rm slow
  next_case
  marked render -o one-rain.png one.png || fail "after a making cut short: exit $status ($(cat err))"
  [ -e new-prefix/whole ] && [ -e new-prefix/.ombrel-render-prefix ] ||
    fail "after a making cut short: the prefix is not whole ($(ls -A new-prefix 2>&1))"
  [ -z "$(compgen -G "$work/new-prefix.making-*")" ] ||
    fail "after a making cut short: left $(compgen -G "$work/new-prefix.making-*")"
  left=$(settled) || fail "after a making cut short: still running: $left"
else
  fail "stopped making the prefix: the making never began ($(cat err))"
  kill -KILL "$pid" 2>/dev/null
  wait "$pid"
fi

finish
