#!/usr/bin/env bash
# --strip: a result tells nothing of the camera, the place, the people or
# the picture in words, in any format it is written in and from any format
# read: no EXIF block (not even the one libvips makes up for JPEG and WebP
# when there is none), no XMP, no IPTC, no PNG text. The ICC profile stays
# byte for byte, and the pixels are those the same render gives without
# --strip.
source "$(dirname "$0")/lib.sh"

xmp='<rain-test>carried as it is</rain-test>'
for ext in jpg png webp tif; do
  picture make "photo.$ext" 120 80 --profile p3 --artist "Ombrel test" --xmp "$xmp" || fail "cannot make photo.$ext"
  exiftool -q -q -m -overwrite_original -GPSLatitude=48.5 -GPSLatitudeRef=N -SerialNumber=C0FFEE -OwnerName=Someone \
    -XMP-dc:Title=rain "photo.$ext" || fail "cannot tag photo.$ext"
done
exiftool -q -q -m -overwrite_original -IPTC:Keywords=rain -IPTC:Caption-Abstract="a wet cup" photo.jpg
exiftool -q -q -m -overwrite_original -PNG:Comment="taken at home" -PNG:Author=Someone photo.png
profile_of() { exiftool -q -b -ICC_Profile "$1" | md5sum | cut -d' ' -f1; }
profile=$(profile_of photo.png)

# What no stripped result may hold, as exiftool names it. A TIFF's own tags
# are IFD 0 (its structure, not an EXIF block), so only the EXIF block's
# parts are looked for there.
private_tags() {
  exiftool -q -q -a -G0:1 -s "$1" |
    grep -E '^\[(XMP|IPTC|EXIF:ExifIFD|EXIF:GPS|EXIF:IFD1|EXIF:InteropIFD)|SerialNumber|OwnerName|Artist|Comment|Author|Title' |
    head -3
}

# input | result | whether a result's IFD 0 is its own structure (TIFF) or an EXIF block
cases=(
  "photo.jpg|s-jpg.jpg|exif" "photo.jpg|s-jpg.png|exif" "photo.jpg|s-jpg.webp|exif" "photo.jpg|s-jpg.tif|tiff"
  "photo.png|s-png.jpg|exif" "photo.png|s-png.png|exif" "photo.png|s-png.webp|exif" "photo.png|s-png.tif|tiff"
  "photo.webp|s-webp.jpg|exif" "photo.webp|s-webp.png|exif" "photo.tif|s-tif.webp|exif" "photo.tif|s-tif.tif|tiff"
)
for c in "${cases[@]}"; do
  IFS='|' read -r in result ifd0 <<<"$c"
  kept=kept-$result
  render --amount 5 --size 3 -o "$kept" "$in" || { fail "$in -> $kept: exit $status ($(cat err))"; continue; }
  render --strip --amount 5 --size 3 -o "$result" "$in" || { fail "$in -> $result: exit $status ($(cat err))"; continue; }
  # The fixture holds what stripping is to remove.
  [ -n "$(private_tags "$kept")" ] || fail "$in -> $kept: without --strip, no metadata to strip was carried"
  [ -z "$(private_tags "$result")" ] || fail "$in -> $result: holds $(private_tags "$result" | tr -s ' ' | tr '\n' ';')"
  if [ "$ifd0" = exif ]; then
    [ -z "$(exiftool -q -q -EXIF:all "$result")" ] || fail "$in -> $result: an EXIF block is written"
  fi
  [ "$(profile_of "$result")" = "$profile" ] || fail "$in -> $result: the ICC profile is not the input's"
  identical "$result" "$kept" || fail "$in -> $result: other pixels than without --strip"
  case $result in *.png) pngcheck -q "$result" >/dev/null || fail "$result: pngcheck: $(pngcheck -q "$result")" ;; esac
done

# The line says nothing more than without --strip.
render --strip -o line.jpg photo.jpg
said_written "photo.jpg -> line.jpg: 120 x 80; amount 40, size 20" || fail "--strip: said '$(cat said)'"

[ -z "$(leftovers)" ] || fail "left $(leftovers)"
finish
