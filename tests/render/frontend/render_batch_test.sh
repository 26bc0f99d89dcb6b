#!/usr/bin/env bash
# A batch goes on past a broken file, whether it is refused before Wine
# starts (truncated) or found out only while it is decoded (a damaged
# chunk): the others are written, each failure is said with its [k/N], the
# summary ends the batch and the status is not 0.
source "$(dirname "$0")/lib.sh"

picture make first.png 64 48
picture make last.png 64 48 1
convert first.png -quality 90 middle.jpg
head -c 300 first.png >cut.png
damaged_png first.png damaged.png

mkdir results
render --out-dir results first.png cut.png middle.jpg damaged.png last.png
[ "$status" = 1 ] || fail "exit $status, not 1"
for k in 1:first.png:first-rain.png 3:middle.jpg:middle-rain.jpg 5:last.png:last-rain.png; do
  IFS=: read -r index in result <<<"$k"
  said_written "[$index/5] $in -> results/$result: 64 x 48; amount 40, size 20" ||
    fail "$in: no line for it in '$(cat said)'"
  [ -s "results/$result" ] || fail "$in: $result not written"
done
grep -qxF "run.sh: [2/5] cut.png: is truncated: the file ends before the picture does" \
  <(sed 's/^[^:]*:/run.sh:/' err) || fail "cut.png: said '$(cat err)'"
grep -qxE "run.sh: \[4/5\] damaged.png: $png_damage" \
  <(sed 's/^[^:]*:/run.sh:/' err) || fail "damaged.png: said '$(cat err)'"
[ "$(tail -1 said)" = "3 of 5 pictures written; 2 failed: cut.png damaged.png" ] || fail "summary: '$(tail -1 said)'"
[ "$(find results -type f | wc -l)" = 3 ] || fail "results holds $(ls -A results)"
# What the batch wrote is what each picture gives alone.
for result in first-rain.png:first.png middle-rain.jpg:middle.jpg last-rain.png:last.png; do
  render -o "alone-${result%%:*}" "${result#*:}" && identical "alone-${result%%:*}" "results/${result%%:*}" ||
    fail "${result#*:}: results/${result%%:*} is not the picture rendered alone"
done

# The results' folder removed during the batch: the batch ends there, with
# one line saying so and a summary naming what was not written; no picture
# after it is decoded. Held at a stage of one picture (before its result
# file is made, or while it is written), the folder goes, and the command
# goes on. The fake server: what is tested is the front end's.
use_fake_server
cp first.png second.png
cp first.png third.png
cp first.png fourth.png
program=$(basename "$frontend")
# stage held | what is said then, '~' between lines | pictures not written
stages=(
  "result coming 2|[1/4] first.png -> wet/first-rain.png~1 of 4 pictures written; 3 not written, the folder wet is gone: second.png third.png fourth.png"
  "writing 2|[1/4] first.png -> wet/first-rain.png~1 of 4 pictures written; 3 not written, the folder wet is gone: second.png third.png fourth.png"
  "result coming 1|0 of 4 pictures written; 4 not written, the folder wet is gone: first.png second.png third.png fourth.png"
)
for c in "${stages[@]}"; do
  IFS='|' read -r stage expected <<<"$c"
  mkdir wet
  # The last case's trace holds this stage too: gone before the command starts.
  rm -f release err said
  OMBREL_TRACE=1 OMBREL_TRACE_HOLD="$stage" OMBREL_TRACE_HOLD_RELEASE=$work/release \
    "$frontend" --jobs 1 --out-dir wet first.png second.png third.png fourth.png >said 2>err &
  pid=$!
  traced "$stage" "$pid" || fail "gone at '$stage': the command never reached it"
  rm -rf wet
  touch release
  wait "$pid"
  status=$?
  [ "$status" = 1 ] || fail "gone at '$stage': exit $status, not 1"
  [ "$(sed -E 's/: 64 x 48; .*//' said)" = "$(tr '~' '\n' <<<"$expected")" ] || fail "gone at '$stage': printed '$(cat said)'"
  [ "$(grep -v '^trace ' err)" = "$program: the folder wet is gone; the pictures not yet written are not rendered" ] ||
    fail "gone at '$stage': said '$(grep -v '^trace ' err)'"
  ! grep -q '  decoding 4$' err || fail "gone at '$stage': the fourth picture was still decoded"
done

finish
