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
vips copy rgb.png lossless.webp[lossless]
cp photo.jpg photo.jfif
cp photo.jpg photo.jpe
convert rgb.png -colorspace CMYK -quality 92 cmyk.jpg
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
  "palette.png|palette-rain.png|pngload|3|; its palette expanded to RGB"
  "photo.jpg|photo-rain.jpg|jpegload|3|"
  "photo.tif|photo-rain.tif|tiffload|3|"
  "photo.webp|photo-rain.webp|webpload|3|"
  "lossless.webp|lossless-rain.webp|webpload|3|"
  "photo.jfif|photo-rain.jfif|jpegload|3|"
  "photo.jpe|photo-rain.jpe|jpegload|3|"
  "cmyk.jpg|cmyk-rain.jpg|jpegload|3|; converted from CMYK to sRGB with a generic CMYK profile"
  "moving.gif|moving-rain.png|pngload|3|; its palette expanded to RGB; the first of its 2 frames"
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
  case $in in deep.png|moving.gif|pages.tif|palette.png|cmyk.jpg)
    convert "$in[0]" -colorspace sRGB -depth 8 "ref-$in.png"; reference=ref-$in.png ;;
  esac
  changed=$(differing "$reference" "out/$result")
  [ "${changed:-0}" -gt 100 ] 2>/dev/null || fail "$in: only $changed pixels changed"
done
grep -qx "$n of $n pictures written" said || fail "batch: no summary ($(tail -1 said))"
# Whether a WebP file stores its picture lossless (VP8L) rather than lossy.
lossless_webp() {
  python3 - "$1" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
at = 12
while at + 8 <= len(data):
    kind, length = data[at:at + 4], struct.unpack("<I", data[at + 4:at + 8])[0]
    if kind in (b"VP8L", b"VP8 "):
        sys.exit(0 if kind == b"VP8L" else 1)
    at += 8 + length + (length & 1)
sys.exit(1)
PY
}
# Inputs that hold the same pixels get the same drops, and a lossless format
# keeps them: each such result equals the PNG's, sample for sample. A
# lossless WebP's result is lossless too; a lossy one's stays lossy.
lossless_webp out/lossless-rain.webp || fail "lossless.webp: its result is not lossless"
lossless_webp out/photo-rain.webp && fail "photo.webp: its result is lossless"
for same in photo-rain.tif photo-rain.png lossless-rain.webp; do
  identical out/rgb-rain.png "out/$same" || fail "$same does not hold the pixels of rgb-rain.png"
done
identical out/gray-rain.png out/shades-rain.png || fail "shades-rain.png does not hold the pixels of gray-rain.png"

# The output's extension picks the format, whatever the input's.
for ext in png PNG jpg jpeg jpe jfif tif tiff webp; do
  render -o "wet.$ext" rgb.png || { fail "-o wet.$ext: exit $status ($(cat err))"; continue; }
  case $ext in png|PNG) want=pngload ;; jpg|jpeg|jpe|jfif) want=jpegload ;; tif|tiff) want=tiffload ;; webp) want=webpload ;; esac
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
# --lossless makes a WebP result lossless: the PNG's pixels. In a batch,
# --quality and --lossless are named on the lines of the results they do not
# apply to (a command where they apply to none is refused: the refusals test).
render --lossless -o asked-lossless.webp rgb.png || fail "--lossless: exit $status ($(cat err))"
lossless_webp asked-lossless.webp || fail "--lossless: the WebP result is lossy"
identical asked-lossless.webp out/rgb-rain.png || fail "--lossless: the WebP result's pixels are not the PNG's"
mkdir applied
render --quality 50 --out-dir applied rgb.png photo.jpg lossless.webp || fail "--quality in a batch: exit $status ($(cat err))"
said_written "[1/3] rgb.png -> applied/rgb-rain.png: 160 x 120; amount 40, size 20" \
  "; --quality does not apply to PNG" || fail "--quality on a PNG: said '$(cat said)'"
said_written "[2/3] photo.jpg -> applied/photo-rain.jpg: 160 x 120; amount 40, size 20" ||
  fail "--quality on a JPEG: said '$(cat said)'"
said_written "[3/3] lossless.webp -> applied/lossless-rain.webp: 160 x 120; amount 40, size 20" \
  "; --quality does not apply to a lossless WebP" || fail "--quality on a lossless WebP: said '$(cat said)'"
render --lossless --out-dir applied photo.webp photo.jpg || fail "--lossless in a batch: exit $status ($(cat err))"
lossless_webp applied/photo-rain.webp || fail "--lossless: a lossy WebP's result is lossy"
said_written "[2/2] photo.jpg -> applied/photo-rain.jpg: 160 x 120; amount 40, size 20" \
  "; --lossless does not apply to JPEG" || fail "--lossless on a JPEG: said '$(cat said)'"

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
