#!/usr/bin/env bash
# Renders pictures through the plug-in, as the editor would:
#   ./run.sh [options] [IN...]      (./run.sh --help lists the options)
# Installs what is missing and builds first (scripts/build-step.sh: the
# configure step only on a fresh build tree, neither step when nothing
# changed since they last succeeded), then hands over to the front
# end, which reads and writes the pictures and runs the plug-in's server
# under Wine in the build tree's render prefix.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/scripts/build-step.sh"
windows=$(ombrel_absolute "$ombrel_build_dir") native=$(ombrel_absolute "$ombrel_native_build_dir")
frontend=$native/render/frontend/ombrel_frontend
set_up_and_build() (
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
exec -a run.sh "$frontend" "$@"
