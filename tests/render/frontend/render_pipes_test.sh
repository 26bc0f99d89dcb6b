#!/usr/bin/env bash
# The command in a pipe: - reads the one picture from standard input, -o -
# with --format writes the result to standard output, and then every line
# goes to stderr. A result is sent only once it is whole: a picture that
# fails sends nothing, and a reader that goes away before the end makes
# the command say how much it took and end with status 1.
source "$(dirname "$0")/lib.sh"

picture make rgb.png 64 48
convert rgb.png -quality 90 photo.jpg
picture make gray.png 40 30 1
damaged_png rgb.png damaged.png
picture make large.png 900 700

# The same bytes as the result of a file's name, for each format written.
# input | how it comes | format
streams=(
  "rgb.png|<rgb.png|png"
  "photo.jpg|< <(cat photo.jpg)|jpg"
  "gray.png|< <(cat gray.png)|tif"
  "rgb.png|<rgb.png|webp"
)
for c in "${streams[@]}"; do
  IFS='|' read -r input from format <<<"$c"
  name="$input to $format"
  render -o "named.$format" "$input" || fail "$name by name: exit $status ($(cat err))"
  eval "\"\$frontend\" -o - --format $format - $from >piped.$format 2>err"
  status=$?
  [ "$status" = 0 ] || fail "$name: exit $status ($(cat err))"
  cmp -s "named.$format" "piped.$format" || fail "$name: standard output is not the result of the file's name"
  said=$(cat err)
  [[ $said == "- -> -: "*"; amount 40, size 20" ]] && [ "$(wc -l <err)" = 1 ] || fail "$name: said '$said'"
done
# A named input to standard output, the output opened to append (>>).
printf 'before' >appended
"$frontend" -o - --format png rgb.png >>appended 2>err || fail "appending: exit $? ($(cat err))"
cmp -s <(printf 'before'; cat named.png) appended || fail "appending: standard output holds another file"

# What fails sends nothing: input | how it comes | what stderr says
nothing_sent=(
  "damaged|<damaged.png|-: is damaged: part of its pixels"
  "empty|</dev/null|-: is empty"
  "not a picture|< <(echo text)|-: is not a picture in a format libvips reads here"
)
for c in "${nothing_sent[@]}"; do
  IFS='|' read -r name from message <<<"$c"
  eval "\"\$frontend\" -o - --format png - $from >sent 2>err"
  status=$?
  [ "$status" = 1 ] || fail "$name: exit $status, not 1"
  [ ! -s sent ] || fail "$name: sent $(stat -c %s sent) bytes"
  grep -qF -- "$message" err || fail "$name: said '$(cat err)'"
done

# A reader that takes part of the result and goes: the rest cannot be sent.
"$frontend" -o - --format tif large.png 2>err | head -c 1000 >/dev/null
status=${PIPESTATUS[0]}
[ "$status" = 1 ] || fail "a reader gone: exit $status, not 1"
grep -qE -- "large.png: cannot write -: Broken pipe after [0-9]+ of its [0-9]+ bytes were sent" err ||
  fail "a reader gone: said '$(cat err)'"

# A terminal is refused both ways, before anything starts.
# what | the command
terminals=(
  "a picture onto the terminal|-o - --format png rgb.png|-o - writes the picture to standard output, which is a terminal"
  "a picture from the terminal|-o wet.png -|- reads the picture from standard input, which is a terminal"
)
for c in "${terminals[@]}"; do
  IFS='|' read -r name arguments message <<<"$c"
  script -qec "$frontend $arguments" /dev/null >typescript 2>&1 </dev/null
  status=$?
  [ "$status" = 2 ] || fail "$name: exit $status, not 2 ($(cat typescript))"
  grep -qF -- "$message" typescript || fail "$name: said '$(cat typescript)'"
done
[ ! -e wet.png ] || fail "a picture from the terminal: wet.png written"

[ -z "$(leftovers)" ] || fail "left $(leftovers)"
finish
