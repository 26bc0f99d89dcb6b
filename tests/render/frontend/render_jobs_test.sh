#!/usr/bin/env bash
# --jobs N renders a batch on N servers at once, each picture still by a
# freshly loaded plug-in: the results byte for byte, the lines and their
# order, the failures and the summary are those of --jobs 1, though a later
# picture is done before an earlier, larger one. A fault of the servers says
# the same as with one server, and a server that goes down leaves the rest
# of the batch to the others. SIGINT stops every server, and no result is
# left without its line.
source "$(dirname "$0")/lib.sh"

# The first picture is the largest by far: the servers given the others are
# done with them first.
vips gaussnoise noise.v 2400 1600 --mean 128 --sigma 60
vips cast noise.v noise8.v uchar
vips bandjoin "noise8.v noise8.v noise8.v" big.png
rm -f noise.v noise8.v
picture make gray.png 80 60 1
picture make graya.png 70 50 2
picture make rgb.png 96 64
picture make rgba.png 64 96 4
convert rgb.png -quality 90 photo.jpg
head -c 300 rgb.png >cut.png
# It fails only when it is decoded, on its server's turn.
damaged_png rgb.png damaged.png
inputs=(big.png gray.png cut.png graya.png damaged.png rgb.png rgba.png photo.jpg)

# What a run said, its times left out.
timeless() { sed -E 's/[0-9.]+ ms/T ms/g' "$1"; }
# options besides --jobs | N: 1 first, the run the others are held to
for c in "|1" "|3" "|5" "--pattern each|1" "--pattern each|3"; do
  IFS='|' read -r options n <<<"$c"
  what="--jobs $n${options:+ $options}"
  rm -rf out && mkdir out
  # shellcheck disable=SC2086
  OMBREL_TRACE=1 render --jobs "$n" $options --out-dir out "${inputs[@]}"
  # libvips tells a damaged PNG's fault in one of two words, whatever the
  # servers (render_batch_test takes either): only that it is damaged counts.
  grep -v '^trace ' err | sed 's/: is damaged: .*/: is damaged/' >err.now
  timeless said >said.now
  # Seven pictures pass the checks before Wine (cut.png does not).
  servers=$(grep -c '^trace .* server ready$' err)
  [ "$servers" = "$n" ] || fail "$what: $servers servers greeted, not $n"
  [ -z "$(leftovers)" ] || fail "$what: left $(leftovers)"
  if [ "$n" = 1 ]; then
    rm -rf reference && mv out reference
    mv said.now said.reference
    mv err.now err.reference
    echo "$status" >status.reference
    continue
  fi
  [ "$status" = "$(cat status.reference)" ] || fail "$what: exit $status, not $(cat status.reference)"
  cmp -s said.now said.reference || fail "$what: said $(diff said.reference said.now)"
  cmp -s err.now err.reference || fail "$what: stderr $(diff err.reference err.now)"
  for result in reference/*; do
    cmp -s "$result" "out/${result#reference/}" || fail "$what: ${result#reference/} differs"
  done
  [ "$(ls out)" = "$(ls reference)" ] || fail "$what: wrote $(ls out), not $(ls reference)"
  # Not a check (the servers' speed decides it), but what makes the
  # comparison tell: the first picture done after a later one.
  received=$(grep -o 'result received [0-9]*$' err | head -1)
  [ "$received" = "result received 1" ] && echo "note: $what received the first picture first"
done
# The reference itself: six written in order, two failed, the summary last.
[ "$(grep -o '^\[[0-9]*/8\]' said.reference | tr -d '\n')" = "[1/8][2/8][4/8][6/8][7/8][8/8]" ] ||
  fail "--jobs 1: said '$(cat said.reference)'"
[ "$(tail -1 said.reference)" = "6 of 8 pictures written; 2 failed: cut.png damaged.png" ] ||
  fail "--jobs 1: summary '$(tail -1 said.reference)'"
[ "$(cut -d' ' -f2,3 err.reference | tr '\n' ' ')" = "[3/8] cut.png: [5/8] damaged.png: " ] ||
  fail "--jobs 1: stderr '$(cat err.reference)'"
# Held while the first picture is written, the later ones, each ready on
# another server, wait for their turn as hidden files: none is in place,
# nor said, before the first; then all are, in order.
rm -rf out && mkdir out
rm -f err  # what this case waits for is in its own trace only
rm -f release
(export OMBREL_TRACE=1 OMBREL_TRACE_HOLD="writing 1" OMBREL_TRACE_HOLD_RELEASE=$work/release
 exec "$frontend" --jobs 3 --out-dir out big.png gray.png rgb.png >said 2>err) &
pid=$!
held_there() { [ "$(grep -cE '^trace .* (result ready [23]|writing 1)$' err)" = 3 ]; }
for _ in $(seq 600); do
  held_there && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.05
done
[ "$(grep -cE '^trace .* result ready [23]$' err)" = 2 ] || fail "held at writing 1: the later pictures were not ready ($(cat err))"
grep -q '^trace .* writing 1$' err || fail "held at writing 1: never got there ($(cat err))"
[ -z "$(ls out)" ] || fail "held at writing 1: in place before their turn: $(ls out)"
[ ! -s said ] || fail "held at writing 1: printed before the first: $(cat said)"
touch release
wait "$pid"
status=$?
[ "$status" = 0 ] || fail "held at writing 1: exit $status ($(grep -v '^trace ' err))"
[ "$(grep -o '^\[[0-9]/3\] [a-z]*' said | tr '\n' ' ')" = "[1/3] big [2/3] gray [3/3] rgb " ] ||
  fail "held at writing 1: said '$(cat said)'"
[ "$(ls out | wc -l)" = 3 ] || fail "held at writing 1: wrote $(ls out)"

# Each of three servers runs on a window of the processors, twice its
# share wide (all of them where that is all of them), no two on the same
# window where they are narrower: held where each renders its first picture.
count_list() {  # "0-3,7" -> 5
  local n=0 part
  for part in ${1//,/ }; do
    if [[ $part == *-* ]]; then n=$((n + ${part#*-} - ${part%-*} + 1)); else n=$((n + 1)); fi
  done
  echo "$n"
}
rm -rf out && mkdir out
rm -f err  # what this case waits for is in its own trace only
rm -f release
(export OMBREL_TRACE=1 OMBREL_TRACE_HOLD="server rendering 1" OMBREL_TRACE_HOLD_RELEASE=$work/release
 exec "$frontend" --jobs 3 --out-dir out gray.png rgb.png rgba.png >said 2>err) &
pid=$!
for _ in $(seq 600); do
  [ "$(grep -c '^trace .* server rendering 1$' err)" = 3 ] && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.05
done
processors=$(nproc)
width=$((2 * ((processors + 2) / 3)))
[ "$width" -le "$processors" ] || width=$processors
windows=()
for child in $(ps -o pid= --ppid "$pid"); do
  grep -qa ombrel_render_server "/proc/$child/cmdline" 2>/dev/null || continue
  windows+=("$(awk '/^Cpus_allowed_list:/ {print $2}' "/proc/$child/status")")
done
touch release
wait "$pid"
status=$?
[ "$status" = 0 ] || fail "three servers on their windows: exit $status ($(grep -v '^trace ' err))"
[ "${#windows[@]}" = 3 ] || fail "three servers on their windows: ${#windows[@]} found"
for w in "${windows[@]}"; do
  [ "$(count_list "$w")" = "$width" ] || fail "a server of three on $processors processors runs on $w, not $width of them"
done
if [ "$width" -lt "$processors" ] && [ "$(printf '%s\n' "${windows[@]}" | sort -u | wc -l)" != 3 ]; then
  fail "three servers share windows: ${windows[*]}"
fi

# Without --jobs: one server for every two processors the command may use,
# the odd one counted, never more than the pictures; one with --interactive
# is refused above (render_refusals_test).
# processors (taskset) | pictures | servers
for c in "0|3|1" "0,1|3|1" "0-2|3|2" "0-5|2|2" "0-7|3|3"; do
  IFS='|' read -r cpus count want <<<"$c"
  [ "${cpus##*[-,]}" -lt "$(nproc)" ] || { echo "note: no processor ${cpus##*[-,]} here for '$c'"; continue; }
  rm -rf out && mkdir out
  small=(gray.png graya.png rgb.png rgba.png)
  OMBREL_TRACE=1 taskset -c "$cpus" "$frontend" --out-dir out "${small[@]:0:$count}" >said 2>err
  got=$(grep -c '^trace .* server ready$' err)
  [ "$got" = "$want" ] || fail "default on processors $cpus for $count pictures: $got servers, not $want"
done
# More servers asked for than there are pictures: one for each.
rm -rf out && mkdir out
OMBREL_TRACE=1 render --jobs 5 --out-dir out gray.png rgb.png
[ "$status" = 0 ] && [ "$(grep -c '^trace .* server ready$' err)" = 2 ] ||
  fail "--jobs 5 for two pictures: exit $status, $(grep -c 'server ready$' err) servers"

# SIGINT while three servers work: the command ends with 130, every server
# is stopped, nothing unfinished is left, and each result there is has its
# line (a result is put in place only with it, in order).
for k in 1 2 3 4 5 6; do cp big.png "big$k.png"; done
rm -rf out && mkdir out
rm -f err  # what this case waits for is in its own trace only
(exec setsid env OMBREL_TRACE=1 "$frontend" --jobs 3 --out-dir out big?.png >said 2>err) &
pid=$!
declare -A servers=()
for _ in $(seq 600); do
  for child in $(ps -o pid= --ppid "$pid"); do
    grep -qa ombrel_render_server "/proc/$child/cmdline" 2>/dev/null && servers[$child]=1
  done
  [ "$(grep -c 'result coming' err)" -ge 2 ] && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.05
done
[ "${#servers[@]}" = 3 ] || fail "SIGINT: ${#servers[@]} servers seen, not 3 ($(cat err))"
kill -INT -- "-$pid"
wait "$pid"
status=$?
[ "$status" = 130 ] || fail "SIGINT: exit $status, not 130"
grep -q SIGINT err || fail "SIGINT: said '$(grep -v '^trace ' err)'"
[ -z "$(leftovers)" ] || fail "SIGINT: left $(leftovers)"
for result in out/*; do
  [ -e "$result" ] || continue
  grep -qF " -> $result: " said || fail "SIGINT: $result is there without its line"
done
for line in $(grep -o ' -> out/[^:]*' said | cut -c5-); do
  [ -e "$line" ] || fail "SIGINT: $line has its line but is not there"
done
for child in "${!servers[@]}"; do
  for _ in $(seq 100); do kill -0 "$child" 2>/dev/null || break; sleep 0.05; done
  kill -0 "$child" 2>/dev/null && fail "SIGINT: server $child still runs"
done

# Faults of the servers, through the stand-in that goes wrong (fake_server.cpp).
use_fake_server
picture make one.png 40 30
picture make two.png 40 30 1
picture make three.png 30 40 3
picture make four.png 30 40 4
fakes=(one.png two.png three.png four.png)
for mode in fail-greeting fail-code exit-after-all; do
  for n in 1 3; do
    rm -rf out && mkdir out
    FAKE_SERVER=$mode render --jobs "$n" --out-dir out "${fakes[@]}"
    echo "$status" >"fstatus$n"
    cp err "ferr$n"
    timeless said >"fsaid$n"
    ls out >"fwritten$n"
  done
  cmp -s fwritten3 fwritten1 || fail "$mode: wrote $(cat fwritten3) with 3 servers, $(cat fwritten1) with one"
  cmp -s fstatus3 fstatus1 || fail "$mode: exit $(cat fstatus3) with 3 servers, $(cat fstatus1) with one"
  cmp -s fsaid3 fsaid1 || fail "$mode: said $(diff fsaid1 fsaid3)"
  cmp -s ferr3 ferr1 || fail "$mode: stderr $(diff ferr1 ferr3)"
done
# One of two servers goes down at its second job: the pictures it held (that
# one, and the next if it was sent already) fail with its words, and the
# other server renders the rest.
rm -rf fake2 && mkdir fake2
FAKE_SERVER=one-dies FAKE_SERVER_MARK=$work/one-died render --jobs 2 --out-dir fake2 "${fakes[@]}"
failed=$(grep -c '^[^:]*: \[[1-4]/4\] [a-z]*.png: ' err)
[ "$status" = 1 ] || fail "one-dies: exit $status, not 1"
[ "$failed" -ge 1 ] && [ "$failed" -le 2 ] || fail "one-dies: $failed failed: $(cat err)"
[ "$(grep -c 'the render server stopped (exit status 9): fake server: died at its second job$' err)" = "$failed" ] ||
  fail "one-dies: a picture failed for another reason: $(cat err)"
[ "$(ls fake2 | wc -l)" = $((4 - failed)) ] || fail "one-dies: wrote $(ls fake2) with $failed failed"
[ "$(tail -1 said | cut -d';' -f1)" = "$((4 - failed)) of 4 pictures written" ] || fail "one-dies: summary '$(tail -1 said)'"
pgrep -f "$fake" >/dev/null && fail "a fake server still runs"

finish
