# Sourced by the render command's tests. Each test gets a folder of its own,
# the front end as `render` (stdout, stderr and status kept in said, err and
# $status), and `fail` to count a failed check.
#   FRONTEND PICTURE_TOOL SAMPLE in the arguments; the server and the Wine
#   prefix come from OMBREL_RENDER_SERVER and OMBREL_RENDER_PREFIX.
set -uo pipefail
frontend=$1 picture_tool=$2 sample=$3
shift 3
work=$(mktemp -d "${TMPDIR:-/tmp}/ombrel-frontend.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
export OMBREL_OUT_DIR=$work/out
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

render() {
  "$frontend" "$@" >said 2>err
  status=$?
  return $status
}

# The temporary files results are written to before they are renamed.
leftovers() { find "$work" -name '.*.ombrel-*' | head -3; }

# Whether `said` has the line of a written picture: TEXT, then NOTES, and
# nothing else.
escape() { sed 's/[][\.*^$+?(){}|/]/\\&/g' <<<"$1"; }
said_written() { grep -qxF -- "$1${2:-}" said; }
# The same with --verbose: TEXT (which has the planes) and NOTES, then the times.
said_written_verbose() {
  grep -qE "^$(escape "$1${2:-}"); Start took [0-9.]+ ms, [0-9.]+ ms of it rendering\$" said
}

picture() { "$picture_tool" "$@"; }
describe() { "$picture_tool" describe "$1"; }

# Pixels of two same-sized pictures that differ by more than 15 %: for
# "the drops changed it" and "about the same picture", never for equality.
differing() { compare -metric AE -fuzz 15% "$1" "$2" null: 2>&1 | cut -d' ' -f1; }
# damaged_png IN OUT: IN, complete in structure, with one byte of its first
# pixel chunk flipped: the chunk's checksum fails only when the pixels are
# read.
damaged_png() {
  python3 - "$1" "$2" <<'PY'
import struct
import sys
data = bytearray(open(sys.argv[1], "rb").read())
at = 8
while at < len(data):
    length, kind = struct.unpack(">I4s", data[at:at + 8])
    if kind == b"IDAT":
        data[at + 8 + length // 2] ^= 0xFF
        break
    at += 12 + length
open(sys.argv[2], "wb").write(data)
PY
}

# What a PNG damaged as damaged_png makes it fails with: in libpng's words
# for what it met first, which come before the checksum at the chunk's end.
png_damage="is damaged: part of its pixels cannot be decoded \([^)]+\)"

# Whether two pictures hold the same pixels, every sample exactly.
identical() { [ "$(picture differ "$1" "$2")" = 0 ]; }

# Waits until the trace in err shows STAGE for the command PID; false when
# the command ended first, or after two minutes (a loaded machine is slow,
# never that slow).
traced() {
  for _ in $(seq 2400); do
    grep -q "  $1\$" err && return 0
    kill -0 "$2" 2>/dev/null || return 1
    sleep 0.05
  done
  return 1
}

# Has the front end run fake_server (fake_server.cpp, built; its path in
# $fake) instead of the server under Wine, in a prefix of its own;
# FAKE_SERVER says how it goes wrong.
use_fake_server() {
  # A copy in the test's own folder: its path names this test's fakes
  # alone, not those of another test running at the same time.
  fake=$work/fake_server
  cp "$OMBREL_FAKE_SERVER" "$fake"
  cat >fake-wine-run <<SPY
#!/usr/bin/env bash
# wine-run --prefix PREFIX ...: the preparation succeeds, the server is the fake.
shift 2
[ "\$1" = --prepare ] && exit 0
exec "$fake"
SPY
  chmod +x fake-wine-run
  export OMBREL_WINE_RUN=$work/fake-wine-run OMBREL_RENDER_PREFIX=$work/fake-prefix
  # Made already (its ready mark there), so no command says it makes it.
  mkdir -p fake-prefix
  : >fake-prefix/.ombrel-render-prefix
}

finish() {
  [ "$failures" -eq 0 ] && echo "$(basename "$0" .sh): all cases pass"
  exit $((failures > 0))
}
