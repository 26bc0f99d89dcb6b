# Sourced by the tests of scripts/. Each test gets a folder of its own
# ($work), `fail` to count a failed check, `stand_in` to write a program that
# plays a part the script under test calls, and `finish` to end.
set -uo pipefail
work=$(mktemp -d "${TMPDIR:-/tmp}/ombrel-$(basename "$0" .sh).XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# stand_in FILE: a program at FILE whose Nth call notes its arguments in
# $FAKE_DIR/args.N and has line N of $FAKE_DIR/plan in $plan; the rest of
# the program comes from standard input.
stand_in() {
  {
    cat <<'PREAMBLE'
#!/usr/bin/env bash
call=$(( $(cat "$FAKE_DIR/calls" 2>/dev/null || echo 0) + 1 ))
echo "$call" >"$FAKE_DIR/calls"
echo "$*" >"$FAKE_DIR/args.$call"
plan=$(sed -n "${call}p" "$FAKE_DIR/plan")
PREAMBLE
    cat
  } >"$1"
  chmod +x "$1"
}

# The number of calls the stand-in had with FAKE_DIR=DIR.
calls() { cat "$1/calls" 2>/dev/null || echo 0; }

# finish CASES: the verdict of the whole test.
finish() {
  [ "$failures" -eq 0 ] && echo "$(basename "$0" .sh): all $1 cases pass"
  exit $((failures > 0))
}
