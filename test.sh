#!/usr/bin/env bash
# Installs what is missing, builds the plug-in and its tests, and runs every
# test: the Windows programs under Wine with a private prefix and display.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/build-step.sh
ombrel_setup
build=$ombrel_build_dir native=$ombrel_native_build_dir tsan=$ombrel_tsan_build_dir jobs=$ombrel_jobs
ombrel_build windows "$build"
# The checking build of the engine for this machine (sanitizers and fuzzing),
# and the render command's front end, whose tests run the Windows build's server.
ombrel_build native "$native"
# The thread sanitizer over the threads of a run.
ombrel_build tsan "$tsan"

source scripts/test-session.sh
ombrel_session_start "$build"
# Each second try that scripts/wine-test-run gives a program, by name.
export OMBREL_SECOND_TRIES=$(cd "$build" && pwd)/second-tries.txt
: >"$OMBREL_SECOND_TRIES"
status=0
ctest --test-dir "$native" --output-on-failure -j"$jobs" "$@" || status=$?
ctest --test-dir "$tsan" --output-on-failure -j"$jobs" "$@" || status=$?
ctest --test-dir "$build" --output-on-failure -j"$jobs" "$@" || status=$?
echo "second tries used: $(grep -c . "$OMBREL_SECOND_TRIES")$(sort "$OMBREL_SECOND_TRIES" | paste -sd, - | sed 's/,/, /g; s/.\+/ (&)/')"
exit $status
