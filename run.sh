#!/usr/bin/env bash
# Renders pictures through the plug-in, as the editor would:
#   ./run.sh [options] [IN...]      (./run.sh --help lists the options)
# Installs what is missing and builds first (the configure step only on a
# fresh build tree), then hands over to the front end, which reads and
# writes the pictures and runs the plug-in's server under Wine.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${OMBREL_BUILD_DIR:-build}
native=${OMBREL_NATIVE_BUILD_DIR:-build-native}
jobs=$(nproc); [ "$jobs" -le 6 ] || jobs=6

(
  cd "$here"
  scripts/setup
  # Commands started at once in one checkout build one at a time.
  exec 9>>"$build.lock"
  flock 9
  if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-i686.cmake >/dev/null
  fi
  if [ ! -f "$native/CMakeCache.txt" ]; then
    CC=clang CXX=clang++ cmake -S . -B "$native" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DOMBREL_WINDOWS_BIN="$here/$build/bin" >/dev/null
  fi
  cmake --build "$build" -j"$jobs" --target Ombrel ombrel_render_server >/dev/null
  cmake --build "$native" -j"$jobs" --target ombrel_frontend >/dev/null
) >&2

export OMBREL_RENDER_SERVER=$here/$build/bin/ombrel_render_server.exe
export OMBREL_RENDER_PREFIX=$here/$build/render-prefix
exec -a run.sh "$here/$native/frontend/ombrel_frontend" "$@"
