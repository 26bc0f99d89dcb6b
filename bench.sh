#!/usr/bin/env bash
# Builds and runs the benchmark of the rain-drop run: every measurement in a
# Windows process of its own under Wine, then the table of figures.
#   ./bench.sh [CASE...]    cases: rgb-40-20 rgb-100-100 gray-40-20 rgba-40-20 vga-40-20
# The Start call is measured on every core, and on 2 cores and 1 core
# (taskset) as on smaller machines. Installs what is missing first, like
# test.sh. Prints figures only.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup
build=${OMBREL_BUILD_DIR:-build}
jobs=$(nproc); [ "$jobs" -le 8 ] || jobs=8
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-i686.cmake >/dev/null
cmake --build "$build" -j"$jobs" --target ombrel_bench >/dev/null

source scripts/test-session.sh
ombrel_session_start "$build"
results=$(mktemp)
trap 'rm -f "$results"; ombrel_session_stop' EXIT
measure() {  # CASE MODE [CPU LIST]
  echo "measuring $1 $2${3:+ on cpus $3} ..." >&2
  if [ -n "${3:-}" ]; then
    taskset -c "$3" wine "$build/bin/ombrel_bench.exe" --measure "$1" "$2"
  else
    wine "$build/bin/ombrel_bench.exe" --measure "$1" "$2"
  fi | tr -d '\r' >>"$results"
}
cases=("$@")
[ ${#cases[@]} -gt 0 ] || cases=(rgb-40-20 rgb-100-100 gray-40-20 rgba-40-20 vga-40-20)
for c in "${cases[@]}"; do
  measure "$c" start
  measure "$c" start 0,1
  measure "$c" start 0
  for mode in engine-1 engine-2 engine-4 engine-8 engine-all engine-auto direct copy fill-1 run; do
    measure "$c" "$mode"
  done
done
for mode in team-2 team-4 team-8 team-all; do
  measure "${cases[0]}" "$mode"
done
wine "$build/bin/ombrel_bench.exe" --report "$(winepath -w "$results" 2>/dev/null)" | tr -d '\r'
