#!/usr/bin/env bash
# Runs the engine's fuzz target from the committed corpus without writing
# into it: new inputs go to a scratch directory that is removed afterwards.
#   native/run-fuzz.sh FUZZER CORPUS [libFuzzer options...]
# e.g. native/run-fuzz.sh build-native/native/drops_fuzz tests/fuzz/corpus -max_total_time=300
set -euo pipefail
fuzzer=$1 corpus=$2
shift 2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
"$fuzzer" -seed=1 -max_len=96 -timeout=20 -rss_limit_mb=4096 -print_final_stats=1 "$@" "$scratch" "$corpus"
