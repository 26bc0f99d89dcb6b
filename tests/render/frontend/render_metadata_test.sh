#!/usr/bin/env bash
# What a photo carries comes through: pictures turned by EXIF orientation
# come out upright with orientation 1, and the ICC profile, the EXIF and the
# XMP of the input are in the result, in each format that holds them. One
# batch of every orientation in every writable format, each written in its
# own format.
source "$(dirname "$0")/lib.sh"

xmp='<x:xmpmeta xmlns:x="adobe:ns:meta/">rain-test</x:xmpmeta>'
# Turned pictures, 120 x 80 when upright, in a wide-gamut profile (Display
# P3, not sRGB) with an EXIF artist and an XMP packet.
inputs=()
for orientation in 1 2 3 4 5 6 7 8; do
  for ext in jpg png webp tif; do
    name=turned-$orientation.$ext
    picture make "$name" 120 80 --orientation "$orientation" --profile p3 --artist "Ombrel test" --xmp "$xmp" \
      --upright upright.png || fail "cannot make $name"
    inputs+=("$name")
  done
done
profile=$(describe upright.png | sed -n 's/.* icc=\([^ ]*\) .*/\1/p')
[ -n "$profile" ] && [ "$profile" != none ] || fail "the upright picture has no profile"

# Small drops, so the picture stays comparable with the upright original.
render --amount 5 --size 3 "${inputs[@]}" || fail "batch: exit $status ($(cat err))"
for name in "${inputs[@]}"; do
  result=out/${name%.*}-rain.${name##*.}
  # TIFF as libvips writes it holds no EXIF block, only its own orientation tag.
  exif="artist=Ombrel test exif-orientation=1"
  [ "${name##*.}" = tif ] && exif="artist=none exif-orientation=none"
  got=$(describe "$result" | cut -d' ' -f2-)
  [ "$got" = "120x80 planes=3 uchar orientation=1 icc=$profile $exif xmp=$xmp" ] ||
    fail "$name: the result holds '$got'"
  # Upright: at most a few pixels differ from the upright original (a
  # picture turned the wrong way differs almost everywhere, or in size).
  changed=$(differing upright.png "$result")
  [ "${changed:-9999}" -lt 500 ] 2>/dev/null || fail "$name: $changed of 9600 pixels differ from the upright picture"
done

# 16-bit input with a profile: rendered at 8 bits, said so, profile kept.
picture make deep.png 120 80 --depth 16 --profile p3
render -o deep-rain.png deep.png || fail "16-bit: exit $status ($(cat err))"
said_written "deep.png -> deep-rain.png: 120 x 80 pixels, 3 planes; amount 40, size 20; " \
  "; rendered at 8 bits from 16-bit" || fail "16-bit: said '$(cat said)'"
[ "$(describe deep-rain.png | cut -d' ' -f4,6)" = "uchar icc=$profile" ] ||
  fail "16-bit: the result holds '$(describe deep-rain.png)'"

[ -z "$(leftovers)" ] || fail "left $(leftovers)"
finish
