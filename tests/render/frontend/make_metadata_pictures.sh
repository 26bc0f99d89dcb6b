#!/usr/bin/env bash
# Makes the seeds of the metadata fuzz target: small pictures carrying the
# metadata blocks cameras and editors write, through libvips (the picture
# tool), ExifTool and ImageMagick: a camera's JPEG stored sideways with an
# EXIF thumbnail, GPS and maker tags, a wide-gamut profile, XMP that
# repeats the orientation and dimensions and holds a thumbnail of its own,
# and IPTC; the same as PNG, WebP and TIFF; and the blocks that once went
# wrong or should be refused: an IFD 1 with an entry of tag 0 and no
# compression, IFD 0 dimensions no picture has, a "thumbnail" that is a PNG,
# XMP nested past the limit, XMP with a document type.
#   make_metadata_pictures.sh OUT_DIR PICTURE_TOOL
set -euo pipefail
rm -rf "$1"
mkdir -p "$1"
out=$(cd "$1" && pwd) picture_tool=$(readlink -f "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

tiff='xmlns:tiff="http://ns.adobe.com/tiff/1.0/" xmlns:exif="http://ns.adobe.com/exif/1.0/"'
packet() {  # packet INSIDE: an XMP packet in its wrapper
  echo "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?><x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF" \
    "xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'><rdf:Description rdf:about='' $tiff" \
    "xmlns:dc='http://purl.org/dc/elements/1.1/'>$1</rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end='w'?>"
}
"$picture_tool" make camera.jpg 48 32 --orientation 6 --profile p3 --artist seed
convert camera.jpg -resize 40x40 -strip thumbnail.jpg
exiftool -q -overwrite_original "-ThumbnailImage<=thumbnail.jpg" -Make=Ombrel -Model=Seed \
  -DateTimeOriginal="2024:05:06 07:08:09" -GPSLatitude=48.5 -GPSLatitudeRef=N -XMP-dc:Title=rain \
  -n -XMP-tiff:Orientation=6 -XMP-tiff:ImageWidth=32 -XMP-tiff:ImageHeight=48 \
  -XMP-exif:ExifImageWidth=32 -XMP-exif:ExifImageHeight=48 \
  -XMP-xmp:ThumbnailFormat=JPEG "-XMP-xmp:ThumbnailImage<=thumbnail.jpg" \
  -IPTC:Keywords=rain -IPTC:Caption-Abstract="a wet cup" camera.jpg
cp camera.jpg "$out/camera.jpg"
for ext in png webp tif; do vips copy camera.jpg "$out/camera.$ext"; done
cp camera.jpg plain.jpg
exiftool -q -overwrite_original "-IFD1:all=" plain.jpg
cp plain.jpg "$out/no-thumbnail.jpg"

cp plain.jpg "$out/ifd0-dimensions.jpg"
exiftool -q -overwrite_original -n -IFD0:ImageWidth=4294967295 -IFD0:ImageHeight=0 "$out/ifd0-dimensions.jpg"

# IFD 1's compression entry given tag 0, and a PNG in place of the JPEG
# thumbnail, both by hand in the block's bytes.
python3 - camera.jpg thumbnail.jpg "$out" <<'PY'
import struct, sys, zlib
picture, thumbnail, out = open(sys.argv[1], "rb").read(), open(sys.argv[2], "rb").read(), sys.argv[3]
app1 = picture.index(b"Exif\0\0") + 6
order = "<" if picture[app1:app1 + 2] == b"II" else ">"
u16 = lambda at: struct.unpack(order + "H", picture[app1 + at:app1 + at + 2])[0]
u32 = lambda at: struct.unpack(order + "I", picture[app1 + at:app1 + at + 4])[0]
ifd0 = u32(4)
ifd1 = u32(ifd0 + 2 + 12 * u16(ifd0))
data = bytearray(picture)
for i in range(u16(ifd1)):
    entry = app1 + ifd1 + 2 + 12 * i
    if struct.unpack(order + "H", data[entry:entry + 2])[0] == 0x0103:
        data[entry:entry + 2] = b"\0\0"
open(out + "/ifd1-tag-zero.jpg", "wb").write(bytes(data))
def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 300, 200, 8, 0, 0, 0, 0)) +
       chunk(b"IDAT", zlib.compress(bytes(201 * 200))) + chunk(b"IEND", b""))
at = picture.index(thumbnail)
assert len(png) <= len(thumbnail)
open(out + "/png-thumbnail.jpg", "wb").write(picture[:at] + png + bytes(len(thumbnail) - len(png)) +
                                             picture[at + len(thumbnail):])
PY

# XMP past the limits and within them, in PNG, where any size is carried.
deep=$(printf '<dc:a rdf:parseType="Resource">%.0s' $(seq 70))$(printf '</dc:a>%.0s' $(seq 70))
"$picture_tool" make "$out/deep-xmp.png" 24 16 --xmp "$(packet "<tiff:Orientation>6</tiff:Orientation>$deep")"
"$picture_tool" make "$out/doctype-xmp.png" 24 16 \
  --xmp "<!DOCTYPE x [<!ENTITY e 'rain'>]>$(packet '<dc:title>&e;</dc:title>')"
"$picture_tool" make "$out/xmp.webp" 24 16 \
  --xmp "$(packet '<tiff:Orientation>8</tiff:Orientation><tiff:ImageWidth>7</tiff:ImageWidth><exif:PixelYDimension><rdf:Seq><rdf:li>9</rdf:li></rdf:Seq></exif:PixelYDimension>')"
