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
  grep -q "^160 x 120 pixels, .*Start took [0-9.]* ms$" stdout || fail "$in: printed '$(cat stdout)'"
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
  "amount needs the dialog|--amount 50 rgb.png existing.png|parameters dialog"
  "size out of range|--size 70000 rgb.png existing.png|--size takes a number"
  "no output named|rgb.png|usage"
)
for c in "${cases[@]}"; do
  IFS='|' read -r name args message <<<"$c"
  # shellcheck disable=SC2086
  if render $args; then fail "$name: exit 0"; fi
  [ "$(wc -l <stderr)" -eq 1 ] || fail "$name: stderr has $(wc -l <stderr) lines"
  grep -q -- "$message" stderr || fail "$name: said '$(cat stderr)'"
  [ "$(cat existing.png)" = "keep me" ] || fail "$name: the existing output changed"
  leftovers=$(find . -name '*.part*' | head -1)
  [ -z "$leftovers" ] || fail "$name: left $leftovers"
done

[ "$failures" -eq 0 ] && echo "render command: all cases pass"
exit $((failures > 0))
