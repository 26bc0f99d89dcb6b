#!/usr/bin/env bash
# Renders a picture through the plug-in, as the editor would:
#   ./run.sh [--amount N] [--size N] [IN.png|IN.jpg] [OUT.png]
# Without IN it renders the bundled sample, samples/coffee.png; without OUT
# it writes out/NAME-rain.png in the repository. Installs what is missing and
# builds first; the plug-in runs under Wine with the build tree's prefix.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

options=() paths=()
while [ $# -gt 0 ]; do
  case $1 in
    --amount|--size)
      [ $# -ge 2 ] || { echo "run.sh: $1 takes a number" >&2; exit 2; }
      options+=("$1" "$2"); shift 2 ;;
    -h|--help)
      sed -n '2,6s/^# \{0,1\}//p' "$0"; exit 0 ;;
    -*) echo "run.sh: unknown option $1" >&2; exit 2 ;;
    *) paths+=("$1"); shift ;;
  esac
done
[ ${#paths[@]} -le 2 ] || { echo "run.sh: too many arguments" >&2; exit 2; }

# Paths are taken relative to where the command was given.
in=$(realpath -m -- "${paths[0]:-$here/samples/coffee.png}")
if [ ${#paths[@]} -ge 2 ]; then
  out=$(realpath -m -- "${paths[1]}")
else
  name=$(basename -- "$in"); name=${name%.*}
  out=$here/out/$name-rain.png
  mkdir -p "$here/out"
fi
[ -f "$in" ] && [ -r "$in" ] || { echo "run.sh: cannot read $in" >&2; exit 1; }
[ -d "$(dirname -- "$out")" ] || { echo "run.sh: no folder for $out" >&2; exit 1; }

cd "$here"
scripts/setup
build=${OMBREL_BUILD_DIR:-build}
jobs=$(nproc); [ "$jobs" -le 8 ] || jobs=8
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-i686.cmake >/dev/null
cmake --build "$build" -j"$jobs" --target ombrel_render >/dev/null

source scripts/test-session.sh
ombrel_session_start "$build" --keep-display
# The Windows program opens files by their Windows names (Z: is the root).
win_in=$(winepath -w "$in" 2>/dev/null)
win_out=$(winepath -w "$out" 2>/dev/null)
wine "$build/bin/ombrel_render.exe" "${options[@]}" "$win_in" "$win_out"
echo "wrote $out"
