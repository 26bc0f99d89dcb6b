#!/usr/bin/env bash
# Builds and runs the benchmark of the rain-drop run: every measurement in a
# Windows process of its own under Wine, then the table of figures.
#   ./bench.sh [CASE...]    cases: rgb-40-20 rgb-100-100 gray-40-20 rgba-40-20 vga-40-20
#                           standin-25-1 (a render server's stand-in run)
#                           the Start call on every core, and on 2 cores and
#                           1 core (taskset) as on smaller machines; the engine
#                           per thread count; the working copy's fill
#   ./bench.sh --server [MIB]   the render server: pixels through its pipes
#                               (MIB each way, 72 by default), cost per job
#   ./bench.sh --capacity [MIB...]  the largest picture the render server's
#                               32-bit process renders, tried size by size
#   ./bench.sh --render [RUNS]  the whole render command (./run.sh) on photos,
#                               beside `vips copy` (and G'MIC when installed)
#   ./bench.sh --batch [RUNS]   only its batch of 20 photos beside
#                               `xargs -P <processors> vips copy` of them
#   ./bench.sh --seed [RUNS]    only that batch on one server with --seed
#                               beside the first pattern
# Installs what is missing and builds first, like test.sh. Prints figures only;
# OMBREL_BENCH_RESULTS=FILE keeps the raw RESULT lines of a run there
# (scripts/plot-bench.py draws them).
set -euo pipefail
cd "$(dirname "$0")"
source scripts/build-step.sh
ombrel_setup
build=$ombrel_build_dir

case ${1:-} in
  --server)
    ombrel_build --quiet windows "$build" --target ombrel_render_server
    # The protocol's layout from its header, for the Python bench.
    ombrel_build --quiet native "$ombrel_native_build_dir" --target render_protocol_layout
    layout=$build/render-protocol-layout.json
    "$ombrel_native_build_dir/render/render_protocol_layout" >"$layout"
    source scripts/test-session.sh
    ombrel_session_start "$build"
    python3 bench/render_server_bench.py scripts/wine-run "$build/bin/ombrel_render_server.exe" "$layout" "${@:2}"
    exit ;;
  --capacity)
    ombrel_build --quiet windows "$build" --target ombrel_render_capacity_bench
    source scripts/test-session.sh
    ombrel_session_start "$build"
    sizes=("${@:2}")
    [ ${#sizes[@]} -gt 0 ] || sizes=(768 896 928 960 1024)
    wine "$build/bin/ombrel_render_capacity_bench.exe" "${sizes[@]}" | tr -d '\r'
    exit ;;
  --render|--batch|--seed)
    # run.sh builds what it runs; the command is timed as a user starts it.
    # The build trees as this step names them, for run.sh and the figures.
    only=(); [ "$1" = --render ] || only=("$1")
    OMBREL_BUILD_DIR=$(ombrel_absolute "$build") OMBREL_NATIVE_BUILD_DIR=$(ombrel_absolute "$ombrel_native_build_dir") \
      exec python3 bench/render_command_bench.py "${only[@]}" "${@:2}" ;;
esac
ombrel_build --quiet windows "$build" --target ombrel_bench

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
[ ${#cases[@]} -gt 0 ] || cases=(rgb-40-20 rgb-100-100 gray-40-20 rgba-40-20 vga-40-20 standin-25-1)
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
[ -z "${OMBREL_BENCH_RESULTS:-}" ] || cp "$results" "$OMBREL_BENCH_RESULTS"
wine "$build/bin/ombrel_bench.exe" --report "$(winepath -w "$results" 2>/dev/null)" | tr -d '\r'
