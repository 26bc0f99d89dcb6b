#!/usr/bin/env bash
# Takes the pictures of the two dialogs in docs/dialogs.md: each is shown by the
# stand-in host on a private Xvfb display, captured from the screen with
# ImageMagick, cropped to the dialog's window, and saved under docs/.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/build-step.sh
ombrel_setup
build=$ombrel_build_dir
ombrel_build --quiet windows "$build" --target ombrel_show_dialog
source scripts/test-session.sh
ombrel_session_start "$build"

shoot() {
  local which=$1 out=$2 hold ready
  hold=$(mktemp -u) ready=$(mktemp)
  scripts/wine-run "$build/bin/ombrel_show_dialog.exe" "$which" --hold "$(winepath -w "$hold")" >"$ready" &
  local pid=$!
  for _ in $(seq 200); do grep -q READY "$ready" && break; sleep 0.1; done
  read -r _ x y w h < <(grep READY "$ready" | tr -d '\r')
  import -window root -crop "${w}x${h}+${x}+${y}" +repage "$out"
  touch "$hold"
  wait "$pid"
  rm -f "$hold" "$ready"
  echo "$out: ${w}x${h}"
}

shoot parameters docs/parameters-dialog.png
shoot about docs/about-box.png
