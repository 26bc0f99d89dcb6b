#!/usr/bin/env bash
# Renders pictures through the plug-in, as the editor would:
#   ./run.sh [options] [IN...]      (./run.sh --help lists the options)
# Installs what is missing and builds first (scripts/build-step.sh: the
# configure step only on a fresh build tree, neither step when nothing
# changed since they last succeeded), then hands over to the front
# end, which reads and writes the pictures and runs the plug-in's server
# under Wine in the build tree's render prefix.
set -euo pipefail
# The checkout's, also when run through a link to this file (~/bin/ombrel).
here=$(cd "$(dirname "$(readlink -f "$0")")" && pwd)
name=$(basename "$0")
source "$here/scripts/build-step.sh"
windows=$(ombrel_absolute "$ombrel_build_dir") native=$(ombrel_absolute "$ombrel_native_build_dir")
frontend=$native/render/frontend/ombrel_frontend
# What the build is doing is said, unless --quiet asks for nothing but failures.
quiet=
for arg in "$@"; do
  case $arg in -q | --quiet) quiet=1 ;; --) break ;; esac
done
set_up_and_build() (
  [ -n "$quiet" ] || echo "$name: bringing the build up to date (the first build takes a few minutes)"
  cd "$here" &&
    ombrel_setup &&
    ombrel_build --quiet windows "$ombrel_build_dir" --target Ombrel ombrel_render_server &&
    ombrel_build --quiet native "$ombrel_native_build_dir" --target ombrel_frontend
) >&2
# When nothing changed since the last time, both checks are skipped.
ombrel_unless_unchanged "$native/run.stamp" "$frontend" "$windows/bin/ombrel_render_server.exe" \
  "$windows/bin/Ombrel.dll" -- set_up_and_build

# The native tree follows the Windows build just built: the front end runs
# that build's server in that build's render prefix.
exec -a "$name" "$frontend" "$@"
