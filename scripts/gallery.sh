#!/usr/bin/env bash
# Draws docs/gallery.jpg: the bundled sample rendered through the render
# command at three drop amounts (rows) and three drop sizes (columns), each
# labelled, on one picture.
#   scripts/gallery.sh [OUT]
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-docs/gallery.jpg}
amounts=(20 40 80)
sizes=(10 20 40)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

tiles=()
for amount in "${amounts[@]}"; do
  for size in "${sizes[@]}"; do
    ./run.sh --amount "$amount" --size "$size" -o "$work/$amount-$size.png" samples/coffee.png >/dev/null
    # Half size, with its label underneath.
    vips resize "$work/$amount-$size.png" "$work/$amount-$size.v" 0.5
    vips text "$work/label.v" "amount $amount, size $size" --dpi 96 --font "sans 11"
    width=$(vipsheader -f width "$work/$amount-$size.v")
    vips embed "$work/label.v" "$work/label-wide.v" 4 4 "$width" 24 --extend black
    vips invert "$work/label-wide.v" "$work/label-white.v"
    vips bandjoin "$work/label-white.v $work/label-white.v $work/label-white.v" "$work/label-rgb.v"
    vips cast "$work/label-rgb.v" "$work/label-uchar.v" uchar
    vips join "$work/$amount-$size.v" "$work/label-uchar.v" "$work/tile-$amount-$size.v" vertical
    tiles+=("$work/tile-$amount-$size.v")
  done
done
vips arrayjoin "${tiles[*]}" "$work/grid.v" --across ${#sizes[@]} --shim 8 --background 255
vips copy "$work/grid.v" "$out[Q=85,strip]"
echo "$out: amounts ${amounts[*]} (rows) by sizes ${sizes[*]} (columns)"
