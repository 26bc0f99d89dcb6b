#!/usr/bin/env bash
# scripts/wine-test-run against a stand-in for scripts/wine-run: a program
# whose tries print GoogleTest's summary, write its XML report and end with
# the status each case gives. The runner's own files are linked into a folder
# beside the stand-in, so the runner under test is the real one.
#   wine_test_run_test.sh SCRIPTS_DIR
scripts=$(cd "$1" && pwd)
source "$(dirname "$0")/lib.sh"
mkdir "$work/runner" "$work/tree"
ln -s "$scripts/wine-test-run" "$scripts/gtest-all-passed" "$work/runner/"

# The stand-in: each try is a line of the plan, "PASSED FAILED SKIPPED
# REPORT STATUS". REPORT is "xml" (the report is written), "none" (it is not),
# "cut" (the program stops before its summary and report) or "hang" (it
# prints its first line and waits).
stand_in "$work/runner/wine-run" <<'EOF'
read -r passed failed skipped report status <<<"$plan"
total=$((passed + failed + skipped))
tests() { echo "$1 test$([ "$1" = 1 ] || echo s)"; }
echo "[==========] Running $(tests "$total") from 1 test suite."
# A program that hangs, until something stops it (by the id it leaves).
if [ "$report" = hang ]; then
  sleep 30 &
  echo "$!" >"$FAKE_DIR/pid"
  wait
  exit 1
fi
cases=
for kind in passed failed skipped; do
  for i in $(seq "${!kind}"); do
    echo "[ RUN      ] Stand.In_${kind}_$i"
    case $kind in
      passed) echo "[       OK ] Stand.In_${kind}_$i (0 ms)"
              cases+="<testcase name=\"In_${kind}_$i\" status=\"run\" result=\"completed\" classname=\"Stand\" />" ;;
      failed) echo "[  FAILED  ] Stand.In_${kind}_$i (0 ms)"
              cases+="<testcase name=\"In_${kind}_$i\" status=\"run\" result=\"completed\" classname=\"Stand\"><failure message=\"x\" type=\"\" /></testcase>" ;;
      skipped) echo "[  SKIPPED ] Stand.In_${kind}_$i (0 ms)"
               cases+="<testcase name=\"In_${kind}_$i\" status=\"run\" result=\"skipped\" classname=\"Stand\"><skipped message=\"x\" /></testcase>" ;;
    esac
  done
done
if [ "$report" != cut ]; then
  echo "[==========] $(tests "$total") from 1 test suite ran. (0 ms total)"
  echo "[  PASSED  ] $(tests "$passed")."
  [ "$skipped" = 0 ] || echo "[  SKIPPED ] $(tests "$skipped"), listed below:"
  [ "$failed" = 0 ] || echo "[  FAILED  ] $(tests "$failed"), listed below:"
fi
if [ "$report" = xml ]; then
  # GTEST_OUTPUT names the report as the program sees it, on Wine's drive Z:.
  path=${GTEST_OUTPUT#xml:Z:}
  path=${path//\\//}
  printf '<?xml version="1.0" encoding="UTF-8"?>\n<testsuites tests="%s" failures="%s" disabled="0" errors="0" name="AllTests"><testsuite name="Stand" tests="%s" failures="%s" skipped="%s" errors="0">%s</testsuite></testsuites>\n' \
    "$total" "$failed" "$total" "$failed" "$skipped" "$cases" >"$path"
fi
exit "$status"
EOF

# name | the first try | the second try | status expected | tries expected | second tries recorded
cases=(
  "all passed, crash at exit, then a pass|3 0 0 xml 139|3 0 0 xml 0|0|2|1"
  "all passed, crash at exit twice: the second crash stands|3 0 0 xml 139|3 0 0 xml 139|139|2|1"
  "all passed, crash at exit, then a failing test: it stands|3 0 0 xml 139|2 1 0 xml 1|1|2|1"
  "one failed, crash at exit, then a pass: no second try|3 1 0 xml 139|4 0 0 xml 0|139|1|0"
  "one skipped, crash at exit: no second try|3 0 1 xml 139|4 0 0 xml 0|139|1|0"
  "passed by its summary but no XML report: no second try|3 0 0 none 139|3 0 0 xml 0|139|1|0"
  "a crash before the summary: no second try|2 0 0 cut 139|3 0 0 xml 0|139|1|0"
  "no test ran, crash at exit: no second try|0 0 0 xml 139|3 0 0 xml 0|139|1|0"
  "all passed, another failing status: no second try|3 0 0 xml 1|3 0 0 xml 0|1|1|0"
  "one failed, a clean exit: its status stands|2 1 0 xml 1|3 0 0 xml 0|1|1|0"
  "all passed, a clean exit|3 0 0 xml 0|3 0 0 xml 139|0|1|0"
)
n=0
for entry in "${cases[@]}"; do
  IFS='|' read -r name first second want_status want_tries want_recorded <<<"$entry"
  n=$((n + 1)) before=$failures
  dir=$work/case$n
  mkdir "$dir"
  printf '%s\n%s\n' "$first" "$second" >"$dir/plan"
  FAKE_DIR=$dir OMBREL_SECOND_TRIES=$dir/record \
    "$work/runner/wine-test-run" --build-dir "$work/tree" "$work/tree/some_test.exe" --flag >"$dir/output" 2>&1
  status=$?
  tries=$(calls "$dir")
  recorded=$(grep -c . "$dir/record" 2>/dev/null || echo 0)
  [ "$status" = "$want_status" ] || fail "$name: status $status, expected $want_status"
  [ "$tries" = "$want_tries" ] || fail "$name: $tries tries, expected $want_tries"
  [ "$recorded" = "$want_recorded" ] || fail "$name: $recorded second tries recorded, expected $want_recorded"
  if [ "$want_recorded" = 1 ]; then
    [ "$(cat "$dir/record" 2>/dev/null)" = some_test ] ||
      fail "$name: the record names '$(cat "$dir/record" 2>/dev/null)', not some_test"
    grep -q "^wine-test-run: second try of some_test:" "$dir/output" || fail "$name: the output does not say the second try"
  else
    grep -q "^wine-test-run: second try" "$dir/output" && fail "$name: the output claims a second try"
  fi
  # Every try runs the program as asked, and its output is passed on.
  for t in $(seq "$tries"); do
    [ "$(cat "$dir/args.$t")" = "--build-dir $work/tree $work/tree/some_test.exe --flag" ] ||
      fail "$name: try $t ran '$(cat "$dir/args.$t")'"
  done
  [ "$(grep -c '^\[==========\] Running' "$dir/output")" = "$tries" ] || fail "$name: not every try's output is shown"
  [ "$failures" = "$before" ] || { echo "--- the output of '$name':"; cat "$dir/output"; }
done

# A program stopped for taking too long, as ctest stops it (its runner
# killed): what it printed until then has been passed on.
dir=$work/hang
mkdir "$dir"
printf '3 0 0 hang 0\n' >"$dir/plan"
FAKE_DIR=$dir timeout -s KILL 2 "$work/runner/wine-test-run" --build-dir "$work/tree" "$work/tree/slow_test.exe" >"$dir/output" 2>&1
kill "$(cat "$dir/pid")" 2>/dev/null
grep -q '^\[==========\] Running 3 tests' "$dir/output" ||
  fail "a program stopped while it runs: its output is not shown ('$(cat "$dir/output")')"

# Without OMBREL_SECOND_TRIES the record is the build tree's.
dir=$work/default
mkdir "$dir"
printf '3 0 0 xml 139\n3 0 0 xml 0\n' >"$dir/plan"
FAKE_DIR=$dir env -u OMBREL_SECOND_TRIES "$work/runner/wine-test-run" --build-dir "$work/tree" "$work/tree/other_test.exe" >"$dir/output" 2>&1 ||
  fail "default record: the second try's pass did not stand"
[ "$(cat "$work/tree/second-tries.txt" 2>/dev/null)" = other_test ] ||
  fail "default record: the build tree's record holds '$(cat "$work/tree/second-tries.txt" 2>/dev/null)'"

finish $((n + 2))
