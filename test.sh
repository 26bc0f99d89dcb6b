#!/usr/bin/env bash
# Installs what is missing, builds the plug-in and its tests, and runs every
# test: the Windows programs under Wine with a private prefix and display.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup
build=${OMBREL_BUILD_DIR:-build}
jobs=$(nproc); [ "$jobs" -le 8 ] || jobs=8
native=${OMBREL_NATIVE_BUILD_DIR:-build-native}
tsan=${OMBREL_TSAN_BUILD_DIR:-build-tsan}

cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-i686.cmake >/dev/null
cmake --build "$build" -j"$jobs"
# The checking builds of the engine for this machine: address and undefined
# behaviour sanitizers with fuzzing, and the thread sanitizer.
CC=clang CXX=clang++ cmake -S . -B "$native" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$native" -j"$jobs"
CC=clang CXX=clang++ cmake -S . -B "$tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOMBREL_NATIVE_SANITIZER=thread >/dev/null
cmake --build "$tsan" -j"$jobs"

source scripts/test-session.sh
ombrel_session_start "$build"
status=0
ctest --test-dir "$native" --output-on-failure -j"$jobs" "$@" || status=$?
ctest --test-dir "$tsan" --output-on-failure -j"$jobs" "$@" || status=$?
ctest --test-dir "$build" --output-on-failure -j"$jobs" "$@" || status=$?
exit $status
