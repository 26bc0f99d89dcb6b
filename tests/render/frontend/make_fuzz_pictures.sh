#!/usr/bin/env bash
# Makes the seeds of the picture-file fuzz target with libvips: small
# pictures in the formats the front end reads most (PNG, JPEG, WebP, TIFF,
# GIF), gray, RGB and with alpha, 16-bit where the format holds it,
# progressive and lossless where it has them, and each one also cut short
# at its middle and one byte before its end.
#   make_fuzz_pictures.sh OUT_DIR
set -euo pipefail
out=$1
rm -rf "$out"
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

vips xyz "$work/xyz.v" 12 8
vips extract_band "$work/xyz.v" "$work/x.v" 0
vips linear "$work/x.v" "$work/gray.v" 20 10 --uchar
vips copy "$work/gray.v" "$work/g.v" --interpretation b-w
vips bandjoin "$work/g.v $work/g.v $work/g.v" "$work/rgb0.v"
vips copy "$work/rgb0.v" "$work/rgb.v" --interpretation srgb
vips bandjoin "$work/rgb.v $work/g.v" "$work/rgba.v"
vips bandjoin "$work/g.v $work/g.v" "$work/ga.v"
vips cast "$work/g.v" "$work/g16a.v" ushort
vips copy "$work/g16a.v" "$work/g16.v" --interpretation grey16

make() {  # make SOURCE NAME[OPTIONS]
  vips copy "$work/$1.v" "$out/$2"
}
make g gray.png
make ga gray-alpha.png
make rgb rgb.png
make rgba rgba.png
make g16 gray16.png
make g gray.jpg
make rgb rgb.jpg
make rgb "progressive.jpg[interlace]"
make rgb rgb.webp
make rgba "rgba-lossless.webp[lossless]"
make rgb rgb.tif
make g16 gray16.tif
make rgb rgb.gif

for f in "$out"/*; do
  size=$(stat -c %s "$f")
  head -c $((size / 2)) "$f" >"$f.half"
  head -c $((size - 1)) "$f" >"$f.short"
done
