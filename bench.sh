#!/usr/bin/env bash
# Builds and runs the benchmark of the rain-drop run: every measurement in a
# Windows process of its own under Wine, then the table of figures.
#   ./bench.sh [CASE...]    cases: rgb-40-20 rgb-100-100 gray-40-20 rgba-40-20
#   ./bench.sh --server [MIB]   the render server: pixels through its pipes
#                               (MIB each way, 72 by default), cost per job
#   ./bench.sh --capacity [MIB...]  the largest picture the render server's
#                               32-bit process renders, tried size by size
# Installs what is missing and builds first, like test.sh. Prints figures only.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/build-step.sh
ombrel_setup
build=$ombrel_build_dir

case ${1:-} in
  --server)
    ombrel_build --quiet windows "$build" --target ombrel_render_server
    source scripts/test-session.sh
    ombrel_session_start "$build"
    python3 bench/render_server_bench.py cmake/wine-run "$build/bin/ombrel_render_server.exe" "${@:2}"
    exit ;;
  --capacity)
    ombrel_build --quiet windows "$build" --target ombrel_render_capacity_bench
    source scripts/test-session.sh
    ombrel_session_start "$build"
    sizes=("${@:2}")
    [ ${#sizes[@]} -gt 0 ] || sizes=(768 896 928 960 1024)
    wine "$build/bin/ombrel_render_capacity_bench.exe" "${sizes[@]}" | tr -d '\r'
    exit ;;
esac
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
