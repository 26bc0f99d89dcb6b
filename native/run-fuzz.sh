#!/usr/bin/env bash
# Runs the engine's fuzz target from the committed corpus without writing
# into it: new inputs go to a scratch directory that is removed afterwards.
#   native/run-fuzz.sh [--workers N] FUZZER CORPUS [libFuzzer options...]
# e.g. native/run-fuzz.sh build-native/native/drops_fuzz tests/fuzz/corpus -max_total_time=300
#
# --workers N runs N fuzzers at once (seeds 1..N, so that they try different
# mutations) sharing the scratch directory, where each picks up what the
# others found, and scales each input's share of the mutations by how fast
# it runs (libFuzzer's -entropic_scale_per_exec_time), so that a long run is
# not spent on its slowest inputs; the last line gives the executions per
# worker per second and the edges. OMBREL_FUZZ_KEEP=DIR keeps the scratch
# directory (the inputs found and each worker's log) as DIR.
# A worker that finds a fault leaves its input in the current directory
# (crash-*, as libFuzzer names it) and makes the run fail.
set -euo pipefail
workers=0
if [ "${1:-}" = --workers ]; then
  workers=$2
  shift 2
fi
fuzzer=$1 corpus=$2
shift 2
scratch=$(mktemp -d)
trap '[ -n "${OMBREL_FUZZ_KEEP:-}" ] && cp -r "$scratch" "$OMBREL_FUZZ_KEEP"; rm -rf "$scratch"' EXIT
mkdir "$scratch/corpus" "$scratch/logs"
options=(-max_len=96 -timeout=20 -rss_limit_mb=4096 -print_final_stats=1)

if [ "$workers" -eq 0 ]; then
  "$fuzzer" -seed=1 "${options[@]}" "$@" "$scratch/corpus" "$corpus"
  exit
fi

started=$(date +%s.%N)
pids=()
for ((w = 1; w <= workers; ++w)); do
  "$fuzzer" -seed="$w" -entropic_scale_per_exec_time=1 "${options[@]}" "$@" "$scratch/corpus" "$corpus" >"$scratch/logs/$w.log" 2>&1 &
  pids+=($!)
done
status=0
for ((w = 1; w <= workers; ++w)); do
  if ! wait "${pids[w - 1]}"; then
    status=1
    echo "worker $w failed:" >&2
    tail -n 40 "$scratch/logs/$w.log" >&2
  fi
done
ended=$(date +%s.%N)
# Children's user and system seconds, as the shell counts them.
times >"$scratch/times"
cpu=$(tail -n 1 "$scratch/times" | awk '{ split($1, u, "m"); split($2, s, "m"); print u[1] * 60 + u[2] + s[1] * 60 + s[2] }')
cat "$scratch"/logs/*.log | awk -v workers="$workers" -v started="$started" -v ended="$ended" -v cpu="$cpu" '
  /^stat::number_of_executed_units:/ { runs += $2 }
  / cov: / { for (i = 1; i < NF; ++i) if ($i == "cov:" && $(i + 1) > edges) edges = $(i + 1) }
  END {
    seconds = ended - started
    printf("workers %d, %.0f s, %d executions, %.0f per worker per second, %.0f per CPU second, edges %d\n",
           workers, seconds, runs, runs / workers / seconds, cpu > 0 ? runs / cpu : 0, edges)
  }'
exit $status
