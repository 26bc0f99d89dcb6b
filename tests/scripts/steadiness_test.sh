#!/usr/bin/env bash
# scripts/steadiness against a stand-in suite: each round prints what ctest
# and ./test.sh print for the outcome the case gives, and notes the busy
# loops running beside it and the options it was given.
#   steadiness_test.sh SCRIPTS_DIR
steadiness=$(cd "$1" && pwd)/steadiness
source "$(dirname "$0")/lib.sh"

# The stand-in: each round is a line of the plan, "STATUS|FAILED NAMES|SECOND TRIES".
stand_in "$work/suite" <<'EOF'
# The processes beside this one: the busy loops.
ps -o pid= --ppid "$PPID" | grep -vw "$$" | tr -d ' ' >"$FAKE_DIR/beside.$call"
IFS='|' read -r status failed tries <<<"$plan"
echo "Test project /somewhere/build"
if [ -n "$failed" ]; then
  echo "The following tests FAILED:"
  n=3
  for name in $failed; do echo "	 $n - $name (Failed)"; n=$((n + 7)); done
fi
if [ -n "$tries" ]; then
  echo "second tries used: $(echo "$tries" | tr ',' ' ' | wc -w) ($tries)"
else
  echo "second tries used: 0"
fi
exit "$status"
EOF

# name | plan (rounds separated by ";") | busy loops | exit status | lines expected in the output
cases=(
  "every round passes|0||;0||a_test;0||a_test, b_test|2|0|rounds passed: 3 of 3 (NPROC tests at once beside 2 busy loops;@tests failed: 0: none@second tries used: 3: a_test x2, b_test x1@round 1 of 3: passed; second tries: 0@round 3 of 3: passed; second tries: 2"
  "failed rounds, by name|8|x_test y_test|;0||;8|y_test|c_test|1|1|rounds passed: 1 of 3 (NPROC tests at once beside 1 busy loops;@tests failed: 3: y_test x2, x_test x1@second tries used: 1: c_test x1@round 1 of 3: failed: x_test y_test; second tries: 0@round 3 of 3: failed: y_test; second tries: 1"
  "a round that fails with no test named|2||;0||;0|||0|1|rounds passed: 2 of 3@round 1 of 3: failed (status 2) with no test named: see"
)
n=0
for entry in "${cases[@]}"; do
  IFS='|' read -r name _ <<<"$entry"
  rest=${entry#*|}
  busy=$(awk -F'|' '{ print $(NF-2) }' <<<"$rest")
  want_status=$(awk -F'|' '{ print $(NF-1) }' <<<"$rest")
  expected=$(awk -F'|' '{ print $NF }' <<<"$rest")
  plan=$(awk -F'|' '{ OFS="|"; NF -= 3; print }' <<<"$rest")
  n=$((n + 1)) before=$failures
  dir=$work/case$n
  mkdir "$dir"
  tr ';' '\n' <<<"$plan" >"$dir/plan"
  rounds=$(grep -c '' "$dir/plan")
  FAKE_DIR=$dir OMBREL_STEADINESS_SUITE=$work/suite \
    "$steadiness" "$rounds" "$busy" "$dir/logs" >"$dir/output" 2>&1
  status=$?
  [ "$status" = "$want_status" ] || fail "$name: status $status, expected $want_status"
  IFS='@' read -ra lines <<<"${expected//NPROC/$(nproc)}"
  for line in "${lines[@]}"; do
    grep -qF -- "$line" "$dir/output" || fail "$name: no line '$line'"
  done
  for round in $(seq "$rounds"); do
    [ "$(cat "$dir/args.$round")" = "-j$(nproc)" ] || fail "$name: round $round ran with '$(cat "$dir/args.$round")'"
    [ "$(grep -c . "$dir/beside.$round")" = "$busy" ] ||
      fail "$name: round $round ran beside $(grep -c . "$dir/beside.$round") processes, not $busy busy loops"
    [ -s "$dir/logs/round-$round.log" ] || fail "$name: round $round's output is not kept"
  done
  # The busy loops are gone when it ends.
  for pid in $(cat "$dir"/beside.*); do
    kill -0 "$pid" 2>/dev/null && { fail "$name: busy loop $pid still runs"; kill "$pid"; }
  done
  [ "$(calls "$dir")" = "$rounds" ] || fail "$name: the suite ran $(calls "$dir") times, not $rounds"
  [ "$failures" = "$before" ] || { echo "--- the output of '$name':"; cat "$dir/output"; }
done

finish "$n"
