#!/usr/bin/env bash
# Pixels go to the server as they are decoded and the result is written as
# it comes back, yet a failure partway through either gives the message it
# always gave, no result and no temporary file: a file found damaged after
# many of its rows went to the server (which drops them: the next picture
# renders as it does alone), and a server that ends while pixels go to it or
# come back (a stand-in for it that ends there with a last word on stderr).
source "$(dirname "$0")/lib.sh"

# Noise, so the PNG holds many IDAT chunks; the last one's checksum broken,
# so the damage is found near the bottom, after most rows were decoded.
vips gaussnoise noise.v 1200 900 --mean 128 --sigma 50
vips cast noise.v noise8.v uchar
vips bandjoin "noise8.v noise8.v noise8.v" photo.png
rm -f noise.v noise8.v
python3 - <<'PY'
import struct
data = bytearray(open("photo.png", "rb").read())
at, last = 8, None
while at < len(data):
    length, kind = struct.unpack(">I4s", data[at:at + 8])
    if kind == b"IDAT":
        last = (at, length)
    at += 12 + length
at, length = last
data[at + 8 + length // 2] ^= 0xFF
open("damaged.png", "wb").write(data)
PY
picture make small.png 64 48
# A deflate TIFF whose strip two thirds down has no zlib header left.
vips copy photo.png deflate.tif[compression=deflate]
python3 - <<'PY'
import struct
data = bytearray(open("deflate.tif", "rb").read())
(ifd,) = struct.unpack_from("<I", data, 4)
(count,) = struct.unpack_from("<H", data, ifd)
fields = {}
for k in range(count):
    tag, kind, n, value = struct.unpack_from("<HHII", data, ifd + 2 + 12 * k)
    fields[tag] = (kind, n, value)
kind, n, at = fields[273]  # StripOffsets
form = "<I" if kind == 4 else "<H"
offsets = [struct.unpack_from(form, data, at + struct.calcsize(form) * i)[0] for i in range(n)] if n > 1 else [at]
strip = offsets[len(offsets) * 2 // 3]
data[strip:strip + 2] = b"\0\0"
open("broken.tif", "wb").write(data)
PY

mkdir results
render --out-dir results damaged.png broken.tif small.png
[ "$status" = 1 ] || fail "a batch with two damaged files: exit $status, not 1 ($(cat err))"
said_of() { sed -n "s/^[^:]*: \[$1\/3\] //p" err; }
said_of 1 | grep -qxE "damaged.png: $png_damage" || fail "damaged.png: said '$(said_of 1)'"
said_of 2 | grep -qxE "broken.tif: is damaged: part of its pixels cannot be decoded \(ZIPDecode: Decoding error at scanline [0-9]+\)" ||
  fail "broken.tif: said '$(said_of 2)'"
[ "$(ls results)" = small-rain.png ] || fail "results holds $(ls results)"
render -o alone.png small.png || fail "small.png alone: exit $status ($(cat err))"
cmp -s alone.png results/small-rain.png || fail "small.png after two withdrawn pictures differs from small.png alone"
[ -z "$(leftovers)" ] || fail "left $(leftovers)"

# The server ending while pixels go to it or come back, through the stand-in
# for it (fake_server.cpp), with pictures larger than the pipes hold; it also
# logs the tag the front end sends after each job's pixels.
use_fake_server
export FAKE_SERVER_VERDICTS=$work/verdicts

# how the server ends | input | what stderr says (a pattern) | the tag after the pixels
cases=(
  "exit-reading|photo.png|the render server stopped \(exit status 3\): fake server: gone while reading|"
  "exit-answering|photo.png|the render server stopped \(exit status 4\): fake server: gone while answering|KEEP"
  "exit-answering|damaged.png|$png_damage|DROP"
)
for c in "${cases[@]}"; do
  IFS='|' read -r ends in says verdict <<<"$c"
  rm -f verdicts out.png
  FAKE_SERVER=$ends render -o out.png "$in"
  [ "$status" = 1 ] || fail "$ends, $in: exit $status, not 1"
  sed 's/^[^:]*:/run.sh:/' err | grep -qxE "run.sh: $in: $says" ||
    fail "$ends, $in: said '$(cat err)', not '$says'"
  [ "$(cat verdicts 2>/dev/null)" = "$verdict" ] ||
    fail "$ends, $in: sent '$(cat verdicts 2>/dev/null)' after the pixels, not '$verdict'"
  [ ! -e out.png ] || fail "$ends, $in: a result was written"
  [ -z "$(leftovers)" ] || fail "$ends, $in: left $(leftovers)"
done

finish
