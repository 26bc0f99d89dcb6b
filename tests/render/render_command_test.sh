#!/usr/bin/env bash
# render_command_test.sh WINE_RUN OMBREL_RENDER_EXE SAMPLE
set -uo pipefail
wine_run=$1 exe=$2 sample=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/ombrel-render.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The Windows program ends its lines with CR LF.
render() {
  "$wine_run" "$exe" "$@" >stdout.raw 2>stderr.raw
  local rc=$?
  tr -d '\r' <stdout.raw >stdout
  tr -d '\r' <stderr.raw >stderr
  return $rc
}

# Pictures in each plane layout come out rendered, in the same layout.
convert "$sample" -resize 160x120! rgb.png
convert rgb.png -alpha set -channel A -evaluate set 70% +channel rgba.png
convert rgb.png -colorspace Gray gray.png
convert gray.png -alpha set -channel A -evaluate set 70% +channel -define png:color-type=4 graya.png
convert rgb.png -quality 92 photo.jpg
for case in rgb.png:srgb rgba.png:srgba gray.png:gray graya.png:graya photo.jpg:srgb; do
  in=${case%%:*} channels=${case##*:}
  if ! render "$in" "out-$in.png"; then fail "$in: exit $? ($(cat stderr))"; continue; fi
  [ "$(identify -format '%w %h %[channels]' "out-$in.png")" = "160 120 $channels" ] ||
    fail "$in: wrote $(identify -format '%w %h %[channels]' "out-$in.png")"
  changed=$(compare -metric AE "$in" "out-$in.png" null: 2>&1 || true)
  [ "${changed%% *}" -gt 200 ] 2>/dev/null || fail "$in: only $changed pixels changed"
  grep -q "^160 x 120 pixels, .*; amount 40, size 20; Start took [0-9.]* ms, [0-9.]* ms of it rendering$" stdout ||
    fail "$in: printed '$(cat stdout)'"
done

# The parameters dialog is answered with the values given, and as it shows
# them (the plug-in's own 40 and 20) for those not given.
render --amount 40 --size 20 rgb.png asked-40-20.png || fail "40 and 20: exit $? ($(cat stderr))"
cmp -s asked-40-20.png out-rgb.png.png || fail "40 and 20 given differ from the dialog's own values"
answers=("--amount 70 --size 35|amount 70, size 35" "--size 5|amount 40, size 5" "--amount 100|amount 100, size 20"
         "--size 100 --amount 1|amount 1, size 100" "--amount 007|amount 7, size 20")
outputs=(out-rgb.png.png)
for a in "${answers[@]}"; do
  args=${a%%|*} said=${a##*|} file=asked-${#outputs[@]}.png
  # shellcheck disable=SC2086
  if ! render $args rgb.png "$file"; then fail "$args: exit $? ($(cat stderr))"; continue; fi
  grep -q "; $said; " stdout || fail "$args: printed '$(cat stdout)'"
  for other in "${outputs[@]}"; do
    cmp -s "$file" "$other" && fail "$args: the same picture as $other"
  done
  outputs+=("$file")
done

# Failures: one line on stderr, a non-zero exit, the target left as it was
# and nothing written beside it.
echo "keep me" > existing.png
echo "not a picture" > text.png
mkdir folder
cases=(
  "missing input|missing.png existing.png|cannot read missing.png"
  "unreadable input|text.png existing.png|cannot read text.png"
  "output is a folder|rgb.png folder|cannot write folder"
  "output folder missing|rgb.png nowhere/out.png|cannot write nowhere"
  "amount 0 (renders nothing)|--amount 0 rgb.png existing.png|--amount takes a whole number from 1 to 100"
  "amount 101|--amount 101 rgb.png existing.png|--amount takes a whole number from 1 to 100"
  "amount -5|--amount -5 rgb.png existing.png|--amount takes a whole number from 1 to 100"
  "size 0|--size 0 rgb.png existing.png|--size takes a whole number from 1 to 100"
  "size 101|--size 101 rgb.png existing.png|--size takes a whole number from 1 to 100"
  "size 65556 (20 in 16 bits)|--size 65556 rgb.png existing.png|--size takes a whole number from 1 to 100"
  "size in letters|--size abc rgb.png existing.png|--size takes a whole number from 1 to 100"
  "amount without its number|rgb.png existing.png --amount|--amount takes a whole number from 1 to 100"
  "values with --interactive|--interactive --size 5 rgb.png existing.png|give no --amount or --size"
  "no display: no dialog can appear|--no-display rgb.png existing.png|the parameters dialog did not appear"
  "no output named|rgb.png|usage"
)
for c in "${cases[@]}"; do
  IFS='|' read -r name args message <<<"$c"
  own_display=1
  if [[ $args == --no-display* ]]; then own_display= args=${args#--no-display }; fi
  # shellcheck disable=SC2086
  if ( [ -n "$own_display" ] || unset DISPLAY; render $args ); then fail "$name: exit 0"; fi
  [ "$(wc -l <stderr)" -eq 1 ] || fail "$name: stderr has $(wc -l <stderr) lines"
  grep -q -- "$message" stderr || fail "$name: said '$(cat stderr)'"
  [ "$(cat existing.png)" = "keep me" ] || fail "$name: the existing output changed"
  leftovers=$(find . -name '*.part*' | head -1)
  [ -z "$leftovers" ] || fail "$name: left $leftovers"
done

[ "$failures" -eq 0 ] && echo "render command: all cases pass"
exit $((failures > 0))
