#!/usr/bin/env bash
# A server that goes wrong after Wine has started, through a stand-in for its
# Wine run (fake_server.cpp): what the front end says, its status, that no
# result appears for a picture the server did not render, that nothing is
# left behind and nothing keeps running.
source "$(dirname "$0")/lib.sh"

use_fake_server
picture make one.png 40 30
picture make two.png 40 30 1

# mode | status | files written | what stderr holds (a fixed text)
cases=(
  "echo|0|2|"
  "fail-greeting|1|0|one.png: not rendered: the render server did not start: the plug-in cannot be used: no plug-in here"
  "exit-silently|1|0|fake server: gave up before greeting"
  "other-size|1|0|one.png: the render server answered with a picture of another size"
  "fail-code|1|0|[1/2] one.png: the plug-in's Start call ran out of memory"
  # Its status is 128 + the signal, as a shell gives it.
  "killed|1|0|[1/2] one.png: the render server stopped (exit status 138)"
  # Every picture written and verified: a warning, not a failure.
  "exit-after-all|0|2|the render server ended with status 5 after every picture was written"
)
for c in "${cases[@]}"; do
  IFS='|' read -r mode want files says <<<"$c"
  rm -rf results && mkdir results
  # One server: what a second picture meets after the first went wrong.
  FAKE_SERVER=$mode render --jobs 1 --out-dir results one.png two.png
  [ "$status" = "$want" ] || fail "$mode: exit $status, not $want ($(cat err))"
  [ "$(find results -type f | wc -l)" = "$files" ] || fail "$mode: results holds '$(ls -A results)', not $files files"
  [ -z "$says" ] || grep -qF -- "$says" err || fail "$mode: stderr holds '$(cat err)'"
  [ -n "$says" ] || [ ! -s err ] || fail "$mode: stderr holds '$(cat err)'"
  # The reason a picture was not rendered is the server's, never its stop.
  grep -q "exit status 137" err && fail "$mode: a picture's reason is the server's stop: $(cat err)"
  [ -z "$(leftovers)" ] || fail "$mode: left $(leftovers)"
  [ "$mode" != other-size ] ||
    grep -qF "[2/2] two.png: not rendered: the render server was stopped after its answer for one.png went wrong" err ||
    fail "other-size: the second picture's reason is '$(grep -F '[2/2]' err)'"
  # A FAIL answers one job: the next picture is still asked for and fails on its own.
  [ "$mode" != fail-code ] || grep -qF "[2/2] two.png: the plug-in's Start call ran out of memory" err ||
    fail "fail-code: the second picture was not asked for ($(cat err))"
done
# The pictures the echoing fake returned are the ones sent: the front end
# writes what the server answers, pixel for pixel.
FAKE_SERVER=echo render -o same.png one.png && identical one.png same.png || fail "echo: the result is not the picture sent"
pgrep -f "$fake" >/dev/null && fail "a fake server still runs"

# --quiet: nothing but failures. A batch that all went well says nothing at
# all, not even that the prefix is being made; one with a failure says it,
# and its summary (on stdout, as always).
rm -f fake-prefix/.ombrel-render-prefix
rm -rf results && mkdir results
FAKE_SERVER=echo render --quiet --out-dir results one.png two.png
[ "$status" = 0 ] && [ ! -s said ] && [ ! -s err ] || fail "--quiet, all written: exit $status, said '$(cat said)', '$(cat err)'"
[ "$(find results -type f | wc -l)" = 2 ] || fail "--quiet: results holds '$(ls -A results)'"
rm -f fake-prefix/.ombrel-render-prefix
rm -rf results && mkdir results
FAKE_SERVER=echo render --out-dir results one.png two.png
grep -qF "making the render prefix" err || fail "without --quiet, the prefix's making is not said: '$(cat err)'"
rm -rf results && mkdir results
FAKE_SERVER=fail-code render --quiet --jobs 1 --out-dir results one.png two.png
[ "$status" = 1 ] || fail "--quiet, a failure: exit $status"
[ "$(cat said)" = "0 of 2 pictures written; 2 failed: one.png two.png" ] || fail "--quiet, failures: said '$(cat said)'"
[ "$(grep -c . err)" = 2 ] && grep -qF "[2/2] two.png: the plug-in's Start call ran out of memory" err ||
  fail "--quiet, failures: stderr holds '$(cat err)'"

# An answer long in coming at a far pattern: the wait is said, once, and
# not under --quiet.
rm -rf results && mkdir results
FAKE_SERVER=slow render --pattern 5 --out-dir results one.png
[ "$status" = 0 ] && [ "$(cat err)" = "$(basename "$frontend"): rendering one.png at pattern 5: the drops of the 4 applications before it are drawn first" ] ||
  fail "a slow far pattern: exit $status, said '$(cat err)'"
FAKE_SERVER=slow render --quiet --pattern 5 --out-dir results one.png
[ "$status" = 0 ] && [ ! -s err ] || fail "a slow far pattern, --quiet: exit $status, said '$(cat err)'"

finish
