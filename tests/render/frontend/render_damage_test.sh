#!/usr/bin/env bash
# A picture whose pixels cannot all be decoded as stored fails, with its
# decoder's words and the same line alone or in a batch; one whose pixels
# all decode but whose file lacks only its end mark renders, the same as
# the whole file, with a note on its line. Fixtures cut and damaged here,
# for each format whose damage its decoder can show.
source "$(dirname "$0")/lib.sh"

# Noise, so the files hold many chunks, strips and entropy-coded segments.
vips gaussnoise noise.v 480 320 --mean 128 --sigma 40
vips cast noise.v noise8.v uchar
vips bandjoin "noise8.v noise8.v noise8.v" photo.png
rm -f noise.v noise8.v
vips copy photo.png photo.jpg[Q=90]
vips copy photo.png progressive.jpg[Q=90,interlace]
vips copy photo.png photo.tif[compression=deflate]
vips copy photo.png lossless.webp[lossless]
vips copy photo.png lossy.webp[Q=90]

size() { stat -c %s "$1"; }
# cut IN OUT BYTES: the first BYTES bytes of IN.
cut_to() { head -c "$3" "$1" >"$2"; }
# zero IN OUT AT COUNT: IN with COUNT bytes from AT on zeroed, as `dd` does.
zero() { cp "$1" "$2"; dd if=/dev/zero of="$2" bs=1 seek="$3" count="$4" conv=notrunc status=none; }

# A JPEG's scan data zeroed (the length of the file kept), without its end
# marker, cut in its scan; a progressive one without its end marker and
# cut just before one of its later scans.
zero photo.jpg zeroed.jpg $(($(size photo.jpg) * 6 / 10)) 2000
cut_to photo.jpg no-eoi.jpg $(($(size photo.jpg) - 2))
cut_to photo.jpg cut.jpg $(($(size photo.jpg) - 2000))
cut_to progressive.jpg progressive-no-eoi.jpg $(($(size progressive.jpg) - 2))
python3 - <<'PY'
data = open("progressive.jpg", "rb").read()
scans = [at for at in range(len(data) - 1) if data[at] == 0xFF and data[at + 1] == 0xDA]
open("progressive-cut.jpg", "wb").write(data[:scans[len(scans) // 2]])
PY
# A PNG without its IEND chunk, cut after a whole IDAT chunk halfway, and
# with a byte of its last IDAT chunk flipped (its checksum fails).
cut_to photo.png no-iend.png $(($(size photo.png) - 12))
python3 - <<'PY'
import struct
data = bytearray(open("photo.png", "rb").read())
at, chunks = 8, []
while at < len(data):
    length, kind = struct.unpack(">I4s", data[at:at + 8])
    if kind == b"IDAT":
        chunks.append((at, length))
    at += 12 + length
at, length = chunks[len(chunks) // 2]
open("chunks-cut.png", "wb").write(data[:at + 12 + length])
at, length = chunks[-1]
data[at + 8 + length // 2] ^= 0xFF
open("checksum.png", "wb").write(data)
PY
# A TIFF whose strip halfway down has no zlib header left; one laid out
# directory first, as cameras and scanners write them, cut in its strips;
# and the one libvips wrote, directory last, cut.
python3 - <<'PY'
import struct
data = bytearray(open("photo.tif", "rb").read())
(ifd,) = struct.unpack_from("<I", data, 4)
(count,) = struct.unpack_from("<H", data, ifd)
entries = [struct.unpack_from("<HHII", data, ifd + 2 + 12 * k) for k in range(count)]
width = {3: 2, 4: 4}
kinds = {1: 1, 2: 1, 3: 2, 4: 4, 5: 8, 7: 1, 12: 8}  # bytes per value of each TIFF type
offsets = next(e for e in entries if e[0] == 273)
form = "<" + {3: "H", 4: "I"}[offsets[1]]
strips = [struct.unpack_from(form, data, offsets[3] + width[offsets[1]] * i)[0] for i in range(offsets[2])]
broken = bytearray(data)
broken[strips[len(strips) // 2]:strips[len(strips) // 2] + 2] = b"\0\0"
open("strip.tif", "wb").write(broken)
# Directory first: header, directory, the values that do not fit in it, then the strips.
pixels = bytes(data[8:ifd])
table_end = 8 + 2 + 12 * count + 4
out_of_line, entries_out, at = b"", [], table_end
for k, (tag, kind, n, value) in enumerate(entries):
    size = n * kinds.get(kind, 1)
    if size <= 4:
        entries_out.append([tag, kind, n, value, None])
    else:
        entries_out.append([tag, kind, n, at + len(out_of_line), bytes(data[value:value + size])])
        out_of_line += bytes(data[value:value + size]) + (b"\0" if size % 2 else b"")
shift = table_end + len(out_of_line) - 8
for entry in entries_out:
    if entry[0] == 273:
        if entry[4] is None:
            entry[3] += shift
        else:
            moved = [struct.unpack_from(form, entry[4], width[entry[1]] * i)[0] + shift for i in range(entry[2])]
            entry[4] = b"".join(struct.pack(form, v) for v in moved)
out = bytearray(b"II*\0" + struct.pack("<I", 8) + struct.pack("<H", count))
for tag, kind, n, value, _ in entries_out:
    out += struct.pack("<HHII", tag, kind, n, value)
out += struct.pack("<I", 0)
out += b"".join(e[4] + (b"\0" if len(e[4]) % 2 else b"") for e in entries_out if e[4] is not None)
out += pixels
open("directory-first.tif", "wb").write(out)
open("directory-first-cut.tif", "wb").write(out[:len(out) * 2 // 3])
open("directory-last-cut.tif", "wb").write(data[:len(data) * 2 // 3])
PY
# A lossless WebP with bytes of its data overwritten (zeros would still
# decode, to other pixels: neither WebP kind has a checksum), and one cut.
python3 - <<'PY'
data = bytearray(open("lossless.webp", "rb").read())
data[len(data) // 2:len(data) // 2 + 500] = b"\xff" * 500
open("overwritten.webp", "wb").write(data)
PY
cut_to lossy.webp cut.webp $(($(size lossy.webp) * 2 / 3))

jpeg_damage="is damaged: part of its pixels cannot be decoded \(Corrupt JPEG data: [^)]+\)"
truncated="is truncated: the file ends before the picture does"
# name | input | rendered like (the whole file) | what its line ends with, or what stderr says (a pattern)
cases=(
  "JPEG, scan data zeroed|zeroed.jpg||$jpeg_damage"
  "JPEG without its end marker|no-eoi.jpg|photo.jpg|; the file ends without its end marker (EOI), after every pixel"
  "JPEG cut in its scan|cut.jpg||$truncated \(Premature end of JPEG file\)"
  "progressive JPEG without its end marker|progressive-no-eoi.jpg|progressive.jpg|; the file ends without its end marker (EOI), after every pixel"
  "progressive JPEG cut before a scan|progressive-cut.jpg||$truncated \(Premature end of JPEG file\)"
  "PNG without its IEND chunk|no-iend.png|photo.png|; the file ends without its IEND chunk, after every pixel"
  "PNG cut after a whole chunk|chunks-cut.png||$truncated \(.+\)"
  "PNG with a broken checksum|checksum.png||$png_damage"
  "TIFF with a broken strip|strip.tif||is damaged: part of its pixels cannot be decoded \(ZIPDecode: Decoding error at scanline [0-9]+\)"
  "TIFF laid out directory first|directory-first.tif|photo.tif|"
  "TIFF cut in its strips|directory-first-cut.tif||$truncated"
  "TIFF cut in its directory|directory-last-cut.tif||$truncated"
  "lossless WebP with data overwritten|overwritten.webp||is damaged: part of its pixels cannot be decoded \(.+\)"
  "WebP cut|cut.webp||$truncated"
)
failing=()
for c in "${cases[@]}"; do
  IFS='|' read -r name in like says <<<"$c"
  result=out-$in
  rm -f "$result"
  render -o "$result" "$in"
  if [ -n "$like" ]; then
    [ "$status" = 0 ] || { fail "$name: exit $status ($(cat err))"; continue; }
    said_written "$in -> $result: 480 x 320; amount 40, size 20" "$says" ||
      fail "$name: said '$(cat said)'"
    [ ! -s err ] || fail "$name: stderr has '$(cat err)'"
    # The drops fall on the same pixels as on the whole file's.
    render -o "whole-$result" "$like" || fail "$name: $like: exit $status"
    identical "whole-$result" "$result" || fail "$name: the result differs from that of $like"
  else
    [ "$status" = 1 ] || fail "$name: exit $status, not 1 ($(cat err))"
    sed 's/^[^:]*: //' err | grep -qxE "$(escape "$in"): $says" || fail "$name: said '$(cat err)'"
    [ ! -s said ] || fail "$name: printed '$(cat said)'"
    [ ! -e "$result" ] || fail "$name: a result was written"
    [ "$status" = 1 ] && failing+=("$in")
    cp err "alone-$in.err"
  fi
done

# Alone or among others decoded at the same time, a file fails with the
# same words; the whole pictures among them are written.
picture make small.png 64 48
mkdir batch
batch=(small.png "${failing[@]}" no-iend.png)
render --jobs 3 --out-dir batch "${batch[@]}"
[ "$status" = 1 ] || fail "the batch: exit $status, not 1"
n=${#batch[@]}
for k in $(seq 2 $((n - 1))); do
  in=${batch[$((k - 1))]}
  got=$(sed -n "s/^[^:]*: \[$k\/$n\] //p" err)
  [ "$got" = "$(sed 's/^[^:]*: //' "alone-$in.err")" ] || fail "$in in a batch: said '$got', alone '$(cat "alone-$in.err")'"
done
[ "$(ls batch | sort | tr '\n' ' ')" = "no-iend-rain.png small-rain.png " ] || fail "the batch wrote $(ls batch)"
[ -z "$(leftovers)" ] || fail "left $(leftovers)"

finish
