#!/usr/bin/env bash
# What the render command reads and writes, through the real server and
# plug-in: every kind of input in one batch (one line each, [k/N], a
# summary), the format chosen by the output's extension, the quality, the
# drop values on the line, the same picture alone and in a batch, the
# bundled sample, and paths in any script.
source "$(dirname "$0")/lib.sh"

picture make rgb.png 160 120
picture make rgba.png 160 120 4
picture make gray.png 160 120 1
picture make graya.png 160 120 2
picture make deep.png 160 120 4 --depth 16
convert rgb.png -colors 16 PNG8:palette.png
convert rgb.png -quality 92 photo.jpg
vips copy rgb.png photo.tif
vips copy rgb.png photo.webp
convert rgb.png \( rgb.png -negate \) -delay 10 moving.gif
convert rgb.png \( rgb.png -negate \) rgb.png pages.tif
convert rgb.png photo.ppm
convert gray.png shades.pgm

# input | result (under out/) | loader of the result | planes | said on the line
cases=(
  "rgb.png|rgb-rain.png|pngload|3|"
  "rgba.png|rgba-rain.png|pngload|4|"
  "gray.png|gray-rain.png|pngload|1|"
  "graya.png|graya-rain.png|pngload|2|"
  "deep.png|deep-rain.png|pngload|4|; rendered at 8 bits from 16-bit"
  "palette.png|palette-rain.png|pngload|3|"
  "photo.jpg|photo-rain.jpg|jpegload|3|"
  "photo.tif|photo-rain.tif|tiffload|3|"
  "photo.webp|photo-rain.webp|webpload|3|"
  "moving.gif|moving-rain.png|pngload|3|; the first of its 2 frames"
  "pages.tif|pages-rain.tif|tiffload|3|; the first of its 3 pages"
  "photo.ppm|photo-rain.png|pngload|3|"
  "shades.pgm|shades-rain.png|pngload|1|"
)
inputs=()
for c in "${cases[@]}"; do inputs+=("${c%%|*}"); done
# With --verbose, so that the lines give the planes as well.
render --verbose "${inputs[@]}" || fail "batch of every kind: exit $status ($(cat err))"
n=${#cases[@]}
k=0
for c in "${cases[@]}"; do
  IFS='|' read -r in result loader planes notes <<<"$c"
  k=$((k + 1))
  said_written_verbose "[$k/$n] $in -> $OMBREL_OUT_DIR/$result: 160 x 120, $planes plane$([ "$planes" = 1 ] || echo s); amount 40, size 20" "$notes" ||
    fail "$in: the line is not as expected: $(grep -F "[$k/$n]" said)"
  read -r got_loader got_size got_planes _ < <(describe "out/$result" 2>/dev/null)
  [ "$got_loader $got_size $got_planes" = "$loader 160x120 planes=$planes" ] ||
    fail "$in: wrote $got_loader $got_size $got_planes, not $loader 160x120 planes=$planes"
  # The drops changed the picture (the 16-bit one is compared at 8 bits).
  reference=$in
  case $in in deep.png|moving.gif|pages.tif|palette.png) convert "$in[0]" -depth 8 "ref-$in.png"; reference=ref-$in.png ;; esac
  changed=$(differing "$reference" "out/$result")
  [ "${changed:-0}" -gt 100 ] 2>/dev/null || fail "$in: only $changed pixels changed"
done
grep -qx "$n of $n pictures written" said || fail "batch: no summary ($(tail -1 said))"
# Inputs that hold the same pixels get the same drops, and a lossless format
# keeps them: each such result equals the PNG's, sample for sample.
for same in photo-rain.tif photo-rain.png; do
  identical out/rgb-rain.png "out/$same" || fail "$same does not hold the pixels of rgb-rain.png"
done
identical out/gray-rain.png out/shades-rain.png || fail "shades-rain.png does not hold the pixels of gray-rain.png"

# The output's extension picks the format, whatever the input's.
for ext in png PNG jpg jpeg tif tiff webp; do
  render -o "wet.$ext" rgb.png || { fail "-o wet.$ext: exit $status ($(cat err))"; continue; }
  case $ext in png|PNG) want=pngload ;; jpg|jpeg) want=jpegload ;; tif|tiff) want=tiffload ;; webp) want=webpload ;; esac
  got=$(describe "wet.$ext" | cut -d' ' -f1)
  [ "$got" = "$want" ] || fail "-o wet.$ext holds $got"
done
[ "$(identify -format '%[channels]' wet.jpg)" = srgb ] || fail "rgb.png -> wet.jpg: not RGB"
render -o flat.jpg rgba.png && grep -q "; alpha flattened onto white (JPEG holds none)$" said ||
  fail "rgba.png -> flat.jpg: exit $status, said '$(cat said)'"
# Onto white indeed: a red picture that is transparent all over comes out
# white but for the few pixels the drops' highlights made opaque.
convert -size 160x120 xc:'rgba(200,0,0,0)' PNG32:clear.png
convert -size 160x120 xc:white white.png
render -o clear.jpg clear.png || fail "clear.png -> clear.jpg: exit $status ($(cat err))"
notwhite=$(differing white.png clear.jpg)
[ "${notwhite:-19200}" -lt 1920 ] 2>/dev/null || fail "clear.png -> clear.jpg: $notwhite of 19200 pixels are not white"

# Quality: a lower one makes a smaller file.
render --quality 30 -o low.jpg photo.jpg && render --quality 95 -o high.jpg photo.jpg ||
  fail "--quality: exit $status ($(cat err))"
[ "$(stat -c %s low.jpg)" -lt "$(stat -c %s high.jpg)" ] || fail "--quality 30 is not smaller than 95"

# The dialog gets the values asked for, and they show on the line.
render --amount 70 --size 35 -o asked.png rgb.png || fail "--amount 70 --size 35: exit $status ($(cat err))"
said_written "rgb.png -> asked.png: 160 x 120; amount 70, size 35" || fail "--amount 70 --size 35: said '$(cat said)'"
cmp -s asked.png out/rgb-rain.png && fail "--amount 70 --size 35 drew the same picture as 40 and 20"

# Each picture gets the plug-in's first-run pattern: alone or third in a
# batch, the same result.
mkdir alone batch
render --out-dir alone rgb.png || fail "alone: exit $status ($(cat err))"
render --out-dir batch gray.png photo.jpg rgb.png || fail "in a batch: exit $status ($(cat err))"
identical alone/rgb-rain.png batch/rgb-rain.png || fail "rgb.png renders differently in a batch"

# No input: the bundled sample, as the README shows it.
render || fail "the sample: exit $status ($(cat err))"
golden=$(dirname "$sample")/../docs/coffee-rain.png
identical "$golden" out/coffee-rain.png || fail "the sample does not render as docs/coffee-rain.png shows"
[ "$(describe out/coffee-rain.png)" = "$(describe "$golden")" ] ||
  fail "the sample's result holds '$(describe out/coffee-rain.png)', the golden '$(describe "$golden")'"

# Paths in any script, in and out, as given.
mkdir "dossier ☕"
cp rgb.png "dossier ☕/雨 ☕.png"
render -o "dossier ☕/wet 雨.webp" "dossier ☕/雨 ☕.png" || fail "UTF-8 paths: exit $status ($(cat err))"
said_written "dossier ☕/雨 ☕.png -> dossier ☕/wet 雨.webp: 160 x 120; amount 40, size 20" || fail "UTF-8 paths: said '$(cat said)'"
[ "$(describe "dossier ☕/wet 雨.webp" | cut -d' ' -f1)" = webpload ] || fail "UTF-8 paths: no WebP written"
render "dossier ☕/雨 ☕.png" && [ -f "out/雨 ☕-rain.png" ] || fail "UTF-8 default output: exit $status ($(cat err))"

[ -z "$(leftovers)" ] || fail "left $(leftovers)"
finish
