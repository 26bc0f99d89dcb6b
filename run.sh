#!/usr/bin/env bash
# Renders a picture through the plug-in, as the editor would:
#   ./run.sh [--amount N] [--size N] [IN.png|IN.jpg] [OUT.png]
#   ./run.sh --interactive [IN] [OUT]   # answer the parameters dialog yourself
#   ./run.sh --about                    # show the plug-in's about box
# The Start call shows the parameters dialog; it is answered with N (1 to 100)
# for the drop amount and size given, and as shown (40 and 20) otherwise.
# Without IN it renders the bundled sample, samples/coffee.png; without OUT
# it writes out/NAME-rain.png in the repository. Installs what is missing and
# builds first; the plug-in runs under Wine with the build tree's prefix, on
# the display in DISPLAY, or on a private Xvfb when there is none.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

fail() { echo "run.sh: $*" >&2; exit "${code:-1}"; }
options=() paths=() values= person= about=
while [ $# -gt 0 ]; do
  case $1 in
    --amount|--size)
      # 0 is accepted by the dialog but renders nothing, so it is refused here.
      [ $# -ge 2 ] && [[ $2 =~ ^[0-9]{1,3}$ ]] && [ "$((10#$2))" -ge 1 ] && [ "$((10#$2))" -le 100 ] ||
        code=2 fail "$1 takes a whole number from 1 to 100"
      options+=("$1" "$((10#$2))"); values=1; shift 2 ;;
    --interactive) person=1; options+=("$1"); shift ;;
    --about) about=1; shift ;;
    -h|--help)
      sed -n '2,11s/^# \{0,1\}//p' "$0"; exit 0 ;;
    -*) code=2 fail "unknown option $1" ;;
    *) paths+=("$1"); shift ;;
  esac
done
[ ${#paths[@]} -le 2 ] || code=2 fail "too many arguments"
if [ -n "$person" ] && [ -n "$values" ]; then
  code=2 fail "--interactive leaves the amount and size to the dialog; give no --amount or --size with it"
fi
if [ -n "$about" ] && [ ${#options[@]} -gt 0 -o ${#paths[@]} -gt 0 ]; then
  code=2 fail "--about takes nothing else"
fi

if [ -z "$about" ]; then
  # Paths are taken relative to where the command was given.
  in=$(realpath -m -- "${paths[0]:-$here/samples/coffee.png}")
  if [ ${#paths[@]} -ge 2 ]; then
    out=$(realpath -m -- "${paths[1]}")
  else
    name=$(basename -- "$in"); name=${name%.*}
    out=$here/out/$name-rain.png
    mkdir -p "$here/out"
  fi
  [ -f "$in" ] && [ -r "$in" ] || fail "cannot read $in"
  [ -d "$(dirname -- "$out")" ] || fail "no folder for $out"
fi

cd "$here"
source scripts/build-step.sh
ombrel_setup
build=$ombrel_build_dir
ombrel_build --quiet windows "$build" --target ombrel_render ombrel_show_dialog

# A person's dialog needs the person's display; an answered one takes any,
# and a private Xvfb when the one named cannot be opened (or none is).
if [ -n "${DISPLAY:-}" ] && ! xdpyinfo >/dev/null 2>&1; then
  [ -z "$person$about" ] || fail "cannot open the display $DISPLAY to show the dialog"
  echo "run.sh: cannot open the display $DISPLAY; rendering on a private one" >&2
  unset DISPLAY
fi
if [ -n "$person$about" ] && [ -z "${DISPLAY:-}" ]; then
  fail "DISPLAY is not set: the dialog needs a display to be shown on"
fi

source scripts/test-session.sh
ombrel_session_start "$build" --keep-display
if [ -n "$about" ]; then
  exec wine "$build/bin/ombrel_show_dialog.exe" about
fi
# The Windows program opens files by their Windows names (Z: is the root).
win_in=$(winepath -w "$in" 2>/dev/null)
win_out=$(winepath -w "$out" 2>/dev/null)
wine "$build/bin/ombrel_render.exe" "${options[@]}" "$win_in" "$win_out"
echo "wrote $out"
