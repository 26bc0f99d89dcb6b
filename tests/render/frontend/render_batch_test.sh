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

finish
