#!/usr/bin/env bash
# Builds and runs the benchmark of the rain-drop run: every measurement in a
# Windows process of its own under Wine, then the table of figures.
#   ./bench.sh [CASE...]    cases: rgb-40-20 rgb-100-100 gray-40-20 rgba-40-20
# Installs what is missing and builds first, like test.sh. Prints figures only.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/build-step.sh
ombrel_setup
build=$ombrel_build_dir
ombrel_build --quiet windows "$build" --target ombrel_bench

source scripts/test-session.sh
ombrel_session_start "$build"
results=$(mktemp)
trap 'rm -f "$results"; ombrel_session_stop' EXIT
cases=("$@")
[ ${#cases[@]} -gt 0 ] || cases=(rgb-40-20 rgb-100-100 gray-40-20 rgba-40-20)
for c in "${cases[@]}"; do
  for mode in copy copy-fresh fast direct start-dll start-dll-rowcopy start-inproc; do
    echo "measuring $c $mode ..." >&2
    wine "$build/bin/ombrel_bench.exe" --measure "$c" "$mode" | tr -d '\r' >>"$results"
  done
done
wine "$build/bin/ombrel_bench.exe" --report "$(winepath -w "$results" 2>/dev/null)" | tr -d '\r'
