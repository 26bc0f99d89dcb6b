#!/usr/bin/env bash
# What a photo carries comes through: pictures turned by EXIF orientation
# come out upright with orientation 1, and the ICC profile, the EXIF and the
# XMP of the input are in the result, in each format that holds them. One
# batch of every orientation in every writable format, each written in its
# own format.
source "$(dirname "$0")/lib.sh"

# Any XML packet serves: libvips carries it as bytes, and with no orientation
# or size in it nothing in it is changed.
xmp='<rain-test>carried as it is</rain-test>'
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
  # A TIFF libvips wrote (as the test's inputs are made) holds no EXIF
  # block, only its own orientation tag, and so neither does its result.
  exif="artist=Ombrel test exif-orientation=1"
  [ "${name##*.}" = tif ] && exif="artist=none exif-orientation=none"
  got=$(describe "$result" | cut -d' ' -f2-)
  [ "$got" = "120x80 planes=3 uchar orientation=1 icc=$profile $exif xmp=$xmp" ] ||
    fail "$name: the result holds '$got'"
  # Upright: at most a few pixels differ from the upright original (a
  # picture turned the wrong way differs almost everywhere, or in size).
  changed=$(differing upright.png "$result")
  [ "${changed:-9999}" -lt 500 ] 2>/dev/null || fail "$name: $changed of 9600 pixels differ from the upright picture"
  # libpng repeats an eXIf chunk after the pixels unless the front end stops it.
  if [ "${name##*.}" = png ]; then pngcheck -q "$result" >/dev/null || fail "$name: pngcheck: $(pngcheck -q "$result")"; fi
done

# 16-bit input with a profile: rendered at 8 bits, said so, profile kept.
picture make deep.png 120 80 --depth 16 --profile p3
render -o deep-rain.png deep.png || fail "16-bit: exit $status ($(cat err))"
said_written "deep.png -> deep-rain.png: 120 x 80; amount 40, size 20" "; rendered at 8 bits from 16-bit" || fail "16-bit: said '$(cat said)'"
[ "$(describe deep-rain.png | cut -d' ' -f4,6)" = "uchar icc=$profile" ] ||
  fail "16-bit: the result holds '$(describe deep-rain.png)'"

# What describes the pixels describes the result. A camera's photo, stored
# sideways with EXIF orientation 6, a thumbnail of its stored pixels (as
# cameras keep it) and XMP that repeats the orientation and the stored
# dimensions and holds a thumbnail of its own, and an IPTC record (keywords
# and caption, as photo libraries write them); the same without an EXIF
# thumbnail; and one whose EXIF block has room for its old small thumbnail
# but not for a new one (a JPEG's APP1 holds 64 kB).
picture make camera.jpg 240 160 --orientation 6 --profile p3 --artist "Ombrel test"
convert camera.jpg -resize 160x160 -strip old-thumbnail.jpg
convert -size 107x160 xc:'#3080c0' -strip solid-thumbnail.jpg
exiftool -q -overwrite_original "-ThumbnailImage<=old-thumbnail.jpg" -Make=Ombrel -Model=Test \
  -DateTimeOriginal="2024:05:06 07:08:09" -GPSLatitude=48.5 -GPSLatitudeRef=N -XMP-dc:Title=rain \
  -n -XMP-tiff:Orientation=6 -XMP-tiff:ImageWidth=160 -XMP-tiff:ImageHeight=240 \
  -XMP-exif:ExifImageWidth=160 -XMP-exif:ExifImageHeight=240 \
  -XMP-xmp:ThumbnailFormat=JPEG "-XMP-xmp:ThumbnailImage<=old-thumbnail.jpg" \
  -IPTC:Keywords=rain -IPTC:Keywords=coffee -IPTC:Caption-Abstract="a wet cup" camera.jpg || fail "cannot tag camera.jpg"
[ "$(exiftool -q -s3 -IPTC:Keywords camera.jpg)" = "rain, coffee" ] || fail "camera.jpg holds no IPTC keywords"
cp camera.jpg plain.jpg
exiftool -q -overwrite_original "-IFD1:all=" plain.jpg
cp camera.jpg crowded.jpg
head -c 63000 /dev/zero | tr '\0' c >comment.txt
exiftool -q -overwrite_original "-ThumbnailImage<=solid-thumbnail.jpg" "-UserComment<=comment.txt" crowded.jpg
carried="-Make -Model -DateTimeOriginal -GPSLatitude -Artist -UserComment"
exif_of() { exiftool -q -s3 -n "$@"; }

# name | input | result | its thumbnail: size (upright) or none | EXIF tags carried | IPTC record carried |
# what the line says was left out
# (libvips writes IPTC into JPEG only; Exiv2 writes a TIFF's, and its EXIF block, without a thumbnail)
cases=(
  "JPEG|camera.jpg|camera.jpg|160x107|yes|yes|"
  "PNG|camera.jpg|camera.png|160x107|yes|no|; its IPTC record left out (none is written into PNG)"
  "WebP|camera.jpg|camera.webp|160x107|yes|no|; its IPTC record left out (none is written into WebP)"
  "TIFF, through Exiv2|camera.jpg|camera.tif|none|yes|yes|; its EXIF thumbnail left out (a TIFF would hold it as a page of its own)"
  "no thumbnail before|plain.jpg|plain.jpg|none|yes|yes|"
  "no room for a new thumbnail|crowded.jpg|crowded.jpg|none|yes|yes|"
)
profile=$(describe camera.jpg | sed -n 's/.* icc=\([^ ]*\) .*/\1/p')
for c in "${cases[@]}"; do
  IFS='|' read -r name in result thumbnail exif iptc leftout <<<"$c"
  result=meta-$result
  render -o "$result" "$in" || { fail "$name: exit $status ($(cat err))"; continue; }
  said_written "$in -> $result: 240 x 160; amount 40, size 20" "$leftout" || fail "$name: said '$(cat said)'"
  # The block in a WebP's EXIF chunk begins with its TIFF header, not with
  # the "Exif" a JPEG segment puts before it.
  exiftool -q -validate -warning -a "$result" | grep -i "exif header" && fail "$name: $(exiftool -q -warning "$result")"
  exif_of -b -IFD1:ThumbnailImage "$result" >thumbnail.jpg
  if [ "$thumbnail" = none ]; then
    [ ! -s thumbnail.jpg ] && [ -z "$(exif_of -IFD1:all "$result")" ] ||
      fail "$name: a thumbnail or an IFD 1 is left: $(exif_of -IFD1:all "$result" | tr '\n' ' ')"
  else
    cmp -s thumbnail.jpg old-thumbnail.jpg && fail "$name: the old thumbnail is kept"
    got=$(identify -format %wx%h thumbnail.jpg 2>&1)
    [ "$got" = "$thumbnail" ] || fail "$name: the thumbnail is $got, not $thumbnail"
    # It shows the result, upright and in sRGB: the result made as small is
    # nearly the same, far nearer than a thumbnail of the picture before it
    # was rendered (which is what a thumbnail made too early shows), by the
    # pixels that differ from each: the tolerance is half of what the wrong
    # thumbnail gives.
    vips icc_transform "$result" srgb.png srgb --embedded
    convert srgb.png -resize "$thumbnail!" expected-thumbnail.png
    vips autorot "$in" upright-input.v
    vips icc_transform upright-input.v input-srgb.png srgb --embedded
    convert input-srgb.png -resize "$thumbnail!" wrong-thumbnail.png
    right=$(differing expected-thumbnail.png thumbnail.jpg)
    wrong=$(differing wrong-thumbnail.png thumbnail.jpg)
    [ "$((2 * ${right:-99999}))" -lt "${wrong:-0}" ] 2>/dev/null ||
      fail "$name: $right pixels of the thumbnail differ from the result, $wrong from the picture before rendering"
  fi
  [ "$(exif_of -IFD0:Orientation "$result")" = 1 ] || fail "$name: EXIF orientation $(exif_of -IFD0:Orientation "$result")"
  got=$(exif_of -XMP-tiff:Orientation -XMP-tiff:ImageWidth -XMP-tiff:ImageHeight -XMP-exif:ExifImageWidth \
    -XMP-exif:ExifImageHeight -XMP-dc:Title "$result" | tr '\n' ' ')
  [ "$got" = "1 240 160 240 160 rain " ] || fail "$name: XMP orientation, sizes and title are '$got'"
  [ -z "$(exif_of -XMP-xmp:all "$result")" ] || fail "$name: the XMP keeps $(exif_of -XMP-xmp:all "$result" | head -c 80)"
  if [ "$exif" = yes ]; then
    # shellcheck disable=SC2086
    [ "$(exif_of $carried "$result")" = "$(exif_of $carried "$in")" ] ||
      fail "$name: the EXIF tags carried differ: $(diff <(exif_of $carried "$in") <(exif_of $carried "$result") | cut -c1-80)"
  fi
  if [ "$iptc" = yes ]; then
    [ "$(exif_of -IPTC:all "$result")" = "$(exif_of -IPTC:all "$in")" ] ||
      fail "$name: the IPTC record is '$(exif_of -IPTC:all "$result" | tr '\n' ' ')'"
  else
    [ -z "$(exif_of -IPTC:all "$result")$(exiftool -q -s3 -Warning "$result" | grep -i iptc)" ] ||
      fail "$name: an IPTC record is written: '$(exiftool -s -IPTC:all -Warning "$result" | tr '\n' ' ')'"
  fi
  [ "$(describe "$result" | sed -n 's/.* icc=\([^ ]*\) .*/\1/p')" = "$profile" ] || fail "$name: the profile changed"
  case $result in *.png) pngcheck -q "$result" >/dev/null || fail "$name: pngcheck: $(pngcheck -q "$result")" ;; esac
done

# Metadata from outside built to hurt, each within bounds before a parser
# sees it, and nothing left out without a word on the picture's line.
xmp_packet() {  # xmp_packet KIND COUNT: a packet of COUNT levels or properties
  python3 - "$@" <<'PY'
import sys
kind, count = sys.argv[1], int(sys.argv[2])
tiff = 'xmlns:tiff="http://ns.adobe.com/tiff/1.0/" tiff:Orientation="6"'
if kind == "deep":
    inside = '<e:a rdf:parseType="Resource">' * count + "</e:a>" * count
elif kind == "wide":
    inside, tiff = "".join("<e:p%d>v</e:p%d>" % (i, i) for i in range(count)), ""
else:  # a packet of COUNT bytes or a little more, naming the orientation
    inside = "<e:t>" + "x" * count + "</e:t>"
print('<x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">'
      '<rdf:Description rdf:about="" xmlns:e="http://example.org/e/" %s>%s</rdf:Description></rdf:RDF>'
      "</x:xmpmeta>" % (tiff, inside))
PY
}
xmp_packet deep 20000 >deep.xmp
xmp_packet deep 200000 >deeper.xmp
xmp_packet wide 25000 >wide.xmp
xmp_packet large 100000 >large.xmp
picture make deep.png 120 80 --xmp-file deep.xmp
picture make deeper.png 120 80 --xmp-file deeper.xmp
picture make wide.png 120 80 --xmp-file wide.xmp
picture make large.png 120 80 --xmp-file large.xmp
# Packets that are not XML: an element left open, with and without the
# orientation in it.
rdf='<x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#"><rdf:Description rdf:about=""'
echo "$rdf"' xmlns:tiff="http://ns.adobe.com/tiff/1.0/" tiff:Orientation="6"></rdf:RDF></x:xmpmeta>' >broken-turned.xmp
echo "$rdf"' xmlns:dc="http://purl.org/dc/elements/1.1/" dc:format="image/png"></rdf:RDF></x:xmpmeta>' >broken-plain.xmp
picture make broken-turned.png 120 80 --xmp-file broken-turned.xmp
picture make broken-plain.png 120 80 --xmp-file broken-plain.xmp
# A block larger than a JPEG's EXIF segment holds, in a PNG.
picture make comment.png 120 80 --artist "Ombrel test"
head -c 70000 /dev/zero | tr '\0' c >long-comment.txt
exiftool -q -m -overwrite_original "-UserComment<=long-comment.txt" comment.png || fail "cannot tag comment.png"
# IFD 0's own dimensions, as no picture has them.
cp plain.jpg dimensions.jpg
exiftool -q -overwrite_original -n -IFD0:ImageWidth=4294967295 -IFD0:ImageHeight=0 dimensions.jpg ||
  fail "cannot tag dimensions.jpg"
# A "thumbnail" that is a PNG of 300 x 200, in the bytes of a JPEG one: read
# as what EXIF says it is, it is no JPEG, and the new thumbnail has the
# standard's size.
vips black fake-thumbnail.png 300 200
python3 - camera.jpg old-thumbnail.jpg fake-thumbnail.png png-thumbnail.jpg <<'PY'
import sys
picture, jpeg, png = (open(p, "rb").read() for p in sys.argv[1:4])
at = picture.index(jpeg)
assert len(png) <= len(jpeg)
open(sys.argv[4], "wb").write(picture[:at] + png + bytes(len(jpeg) - len(png)) + picture[at + len(jpeg):])
PY
# XMP larger than a JPEG's segment, as ExifTool writes it: the main part
# in the first segment, the rest in extended segments, which libvips does
# not read.
cp plain.jpg extended.jpg
head -c 100000 /dev/zero | tr '\0' d >description.txt
exiftool -q -overwrite_original "-XMP-dc:Description<=description.txt" -XMP-dc:Title=rain extended.jpg ||
  fail "cannot tag extended.jpg"
# Blocks the metadata fuzz target found hurting a TIFF result, through
# Exiv2, which writes a TIFF's EXIF: one it cannot read, and one whose
# IFD 0 has MaxSampleValue in another type than its own, which made the
# TIFF unreadable.
regressions=$(dirname "$0")/metadata-fuzz-regressions
cp "$regressions/exif-exiv2-cannot-read-into-tiff" exiv2-unreadable.jpg
cp "$regressions/exif-tag-of-another-type-into-tiff" other-type.jpg
exif_size() { exif_of -IFD0:ImageWidth -IFD0:ImageHeight "$1" | tr '\n' ' '; }
thumbnail_size() { exif_of -b -IFD1:ThumbnailImage "$1" >t.jpg && identify -format %wx%h t.jpg 2>&1; }
xmp_of() { describe "$1" | sed 's/.* xmp=//'; }
same_xmp() { cmp -s <(describe "$1" | sed 's/.* xmp=//') <(describe "$2" | sed 's/.* xmp=//'); }

# name | input | result | what the picture's line adds | a check of the result | what it must print
hostile=(
  "XMP nested 20,000 deep|deep.png|deep.png|; its XMP packet left out: it is nested more than 64 deep, past what is read to make it true of the result|xmp_of RESULT|none"
  "XMP nested 200,000 deep|deeper.png|deeper.webp|; its XMP packet left out: it is larger than 1048576 bytes, past what is read to make it true of the result|xmp_of RESULT|none"
  "XMP of 25,000 properties, none of the pixels|wide.png|wide.png||same_xmp INPUT RESULT && echo same|same"
  "XMP that is no XML, naming the orientation|broken-turned.png|broken-turned.jpg|; its XMP packet left out: Exempi cannot read it, so it cannot be made true of the result|xmp_of RESULT|none"
  "XMP that is no XML, naming nothing of the pixels|broken-plain.png|broken-plain.png||same_xmp INPUT RESULT && echo same|same"
  "XMP of 100 kB into JPEG|large.png|large.jpg|; its XMP packet (98 kB) left out (libvips did not write it into JPEG)|xmp_of RESULT|none"
  "XMP of 100 kB into PNG|large.png|large.png||exif_of -XMP-tiff:Orientation RESULT|1"
  "an EXIF block larger than JPEG's segment|comment.png|comment.jpg|; EXIF UserComment left out (libvips did not write it into JPEG)|exif_of -Artist RESULT|Ombrel test"
  "extended XMP in a JPEG|extended.jpg|extended.jpg|; the extended part of its XMP left out (libvips reads the main part alone)|exif_of -XMP-dc:Title RESULT|rain"
  "IFD 0's dimensions|dimensions.jpg|dimensions.jpg||exif_size RESULT|240 160 "
  "a PNG for a thumbnail|png-thumbnail.jpg|png-thumbnail.jpg||thumbnail_size RESULT|160x107"
  "an EXIF block Exiv2 cannot read, into TIFF|exiv2-unreadable.jpg|exiv2-unreadable.tif|; its XMP packet left out: Exempi cannot read it, so it cannot be made true of the result; its EXIF block left out (Exiv2 cannot read it: This does not look like a TIFF image)|vipsheader -f width RESULT|32"
  "an EXIF tag of another type, into TIFF|other-type.jpg|other-type.tif|; its EXIF thumbnail left out (a TIFF would hold it as a page of its own)|vipsheader -f width RESULT|48"
)
for c in "${hostile[@]}"; do
  IFS='|' read -r name in result notes check want <<<"$c"
  result=hostile-$result
  render -o "$result" "$in" || { fail "$name: exit $status ($(cat err))"; continue; }
  # The line ends with the drop values, then the notes.
  [ "$(sed 's/.*; amount 40, size 20//' said)" = "$notes" ] || fail "$name: the line is '$(cat said)', its notes not '$notes'"
  # The line says it all: nothing of a library's own on stderr.
  [ ! -s err ] || fail "$name: printed '$(head -3 err)'"
  check=${check//RESULT/$result}
  got=$(eval "${check//INPUT/$in}")
  [ "$got" = "$want" ] || fail "$name: '$check' gives '$got', not '$want'"
done

# A PNG's text chunks come through into a PNG, each as PNG has it (tEXt
# for Latin-1, iTXt for the rest), before the pixels; another format holds
# none, and the line says they were left out.
picture make text.png 120 80
exiftool -q -overwrite_original -PNG:Author="Ann Author" -PNG:Copyright="© Ann 2024" -PNG:Description="a wet cup" \
  -PNG:CreationTime="2024:05:06 07:08:09" -PNG:Title="雨の日" text.png || fail "cannot tag text.png"
texts="-PNG:Author -PNG:Copyright -PNG:Description -PNG:CreationTime -PNG:Title"
render -o text-rain.png text.png || fail "PNG text: exit $status ($(cat err))"
# shellcheck disable=SC2086
[ "$(exif_of $texts text-rain.png)" = "$(exif_of $texts text.png)" ] ||
  fail "PNG text: the result holds '$(exif_of $texts text-rain.png | tr '\n' '|')'"
pngcheck -v text-rain.png | grep -q "chunk iTXt .* keyword: Title" || fail "PNG text: the title is not in an iTXt chunk"
[ "$(pngcheck -v text-rain.png | grep -c "chunk tEXt")" = 4 ] || fail "PNG text: $(pngcheck -v text-rain.png | grep -c "chunk tEXt") tEXt chunks"
pngcheck -v text-rain.png | sed -n '/chunk IDAT/,$p' | grep -q "chunk [it]EXt" && fail "PNG text: text after the pixels"
pngcheck -q text-rain.png >/dev/null || fail "PNG text: pngcheck: $(pngcheck -q text-rain.png)"
render -o text-rain.jpg text.png || fail "PNG text into JPEG: exit $status ($(cat err))"
said_written "text.png -> text-rain.jpg: 120 x 80; amount 40, size 20" \
  "; its PNG text (Author, Copyright, Creation Time, Description, Title) left out (JPEG holds no PNG text)" ||
  fail "PNG text into JPEG: said '$(cat said)'"

# A picture whose only orientation is its XMP's (tiff:Orientation 6, and
# no EXIF) is turned by it as by EXIF's, and its result's XMP says 1.
picture make xmp-turned.png 120 80 --orientation 6 --upright xmp-upright.png
exiftool -q -overwrite_original -EXIF:all= -n -XMP-tiff:Orientation=6 xmp-turned.png
[ -z "$(exif_of -EXIF:Orientation xmp-turned.png)" ] && [ "$(exif_of -XMP-tiff:Orientation xmp-turned.png)" = 6 ] ||
  fail "cannot make xmp-turned.png"
render --amount 5 --size 3 -o xmp-turned-rain.png xmp-turned.png || fail "XMP orientation: exit $status ($(cat err))"
changed=$(differing xmp-upright.png xmp-turned-rain.png)
[ "${changed:-9999}" -lt 500 ] 2>/dev/null || fail "XMP orientation: $changed of 9600 pixels differ from the upright picture"
[ "$(exif_of -XMP-tiff:Orientation xmp-turned-rain.png)" = 1 ] ||
  fail "XMP orientation: the result's XMP says $(exif_of -XMP-tiff:Orientation xmp-turned-rain.png)"

[ -z "$(leftovers)" ] || fail "left $(leftovers)"
finish
