#!/usr/bin/env bash
# Results whose names clash fail only their own pictures: every picture
# whose result would be the same file as another's fails, naming the
# others, all of them said at once and in the pictures' order among the
# lines of those written; the rest of the batch is rendered, and the status
# is 1. A second run over the first run's results (`--out-dir . *.png`)
# leaves those results out and writes them anew. Refusals found before any
# rendering are said in their turn, for any number of servers. The server
# is the fake one: what is tested here is the front end's.
source "$(dirname "$0")/lib.sh"
use_fake_server

picture make pic.png 64 48
mkdir -p a b c
for f in a/x.png b/x.png c/x.png y.png z.png; do cp pic.png "$f"; done
convert pic.png x.ppm
longest=$(getconf NAME_MAX .)
grows=$(printf 'd%.0s' $(seq $((longest - 8))))
cp pic.png "$grows.png"
program=$(basename "$frontend")

# Runs the front end with stdout and stderr in one file, `both`, so that the
# order of all its lines shows.
render_both() {
  "$frontend" "$@" >both 2>&1
  status=$?
}
lines() { cat both; }
written() { echo "$1: 64 x 48; amount 40, size 20"; }

# name | arguments | exit status | the lines, in order, separated by ';' | the folder wet after
cases=(
  "one name from two folders|a/x.png b/x.png y.png|1|$program: [1/3] a/x.png: cannot write wet/x-rain.png: it is also the result of b/x.png~$program: [2/3] b/x.png: cannot write wet/x-rain.png: it is also the result of a/x.png~[3/3] $(written "y.png -> wet/y-rain.png")~1 of 3 pictures written; 2 failed: a/x.png b/x.png|y-rain.png"
  "one name from three folders, the rest around them|y.png a/x.png b/x.png z.png c/x.png|1|[1/5] $(written "y.png -> wet/y-rain.png")~$program: [2/5] a/x.png: cannot write wet/x-rain.png: it is also the result of b/x.png and c/x.png~$program: [3/5] b/x.png: cannot write wet/x-rain.png: it is also the result of a/x.png and c/x.png~[4/5] $(written "z.png -> wet/z-rain.png")~$program: [5/5] c/x.png: cannot write wet/x-rain.png: it is also the result of a/x.png and b/x.png~2 of 5 pictures written; 3 failed: a/x.png b/x.png c/x.png|y-rain.png z-rain.png"
  "two formats of one name, both written as PNG|x.ppm a/x.png|1|$program: [1/2] x.ppm: cannot write wet/x-rain.png: it is also the result of a/x.png~$program: [2/2] a/x.png: cannot write wet/x-rain.png: it is also the result of x.ppm~0 of 2 pictures written; 2 failed: x.ppm a/x.png|"
  "a result's name too long for the file system|y.png $grows.png z.png|1|[1/3] $(written "y.png -> wet/y-rain.png")~$program: [2/3] $grows.png: cannot write wet/$grows-rain.png: its name is $((longest + 1)) bytes long, and the file system there takes at most $longest~[3/3] $(written "z.png -> wet/z-rain.png")~2 of 3 pictures written; 1 failed: $grows.png|y-rain.png z-rain.png"
  "refusals in their turn|y.png missing.png z.png nothing.png|1|[1/4] $(written "y.png -> wet/y-rain.png")~$program: [2/4] missing.png: no such file~[3/4] $(written "z.png -> wet/z-rain.png")~$program: [4/4] nothing.png: no such file~2 of 4 pictures written; 2 failed: missing.png nothing.png|y-rain.png z-rain.png"
  "a clash and a refusal first|a/x.png missing.png b/x.png y.png|1|$program: [1/4] a/x.png: cannot write wet/x-rain.png: it is also the result of b/x.png~$program: [2/4] missing.png: no such file~$program: [3/4] b/x.png: cannot write wet/x-rain.png: it is also the result of a/x.png~[4/4] $(written "y.png -> wet/y-rain.png")~1 of 4 pictures written; 3 failed: a/x.png missing.png b/x.png|y-rain.png"
)
for c in "${cases[@]}"; do
  IFS='|' read -r name args code expected after <<<"$c"
  for jobs in 1 3; do
    rm -rf wet && mkdir wet
    # shellcheck disable=SC2086
    render_both --jobs $jobs --out-dir wet $args
    [ "$status" = "$code" ] || fail "$name, --jobs $jobs: exit $status, not $code ($(cat both))"
    [ "$(lines)" = "$(tr '~' '\n' <<<"$expected")" ] || fail "$name, --jobs $jobs: said
$(lines)
not
$(tr '~' '\n' <<<"$expected")"
    [ "$(ls -A wet | tr '\n' ' ' | sed 's/ $//')" = "$after" ] || fail "$name, --jobs $jobs: wet holds '$(ls -A wet)'"
  done
done

# The folder as given, however many slashes end it.
render_both --out-dir c// a/x.png c/x.png
grep -qxF "$program: [1/2] a/x.png: cannot write c/x-rain.png: it is also the result of c/x.png" both ||
  fail "--out-dir ending in slashes: said '$(cat both)'"

# A second run over the folder the first wrote into: the results of the
# first are inputs now (the shell's * takes them), and are left out and
# written anew, not refused and not rendered again; it says the same as the
# first. A result of a left-out input's own is again an input.
mkdir again
cp pic.png again/a.png
cp pic.png again/b.png
(cd again && "$frontend" --out-dir . ./*.png >../first 2>&1) || fail "again: the first run: $(cat first)"
cp again/a-rain.png first-a-rain.png
# (the shell's order: a-rain.png before a.png)
(cd again && "$frontend" --out-dir . ./*.png >../second 2>&1)
status=$?
[ "$status" = 0 ] || fail "again: exit $status ($(cat second))"
[ "$(head -1 second)" = "$program: left out, being the results of other inputs: ./a-rain.png ./b-rain.png" ] ||
  fail "again: said '$(head -1 second)'"
[ "$(tail -n +2 second)" = "$(cat first)" ] ||
  fail "again: the second run said '$(cat second)', the first '$(cat first)'"
[ "$(ls -A again | tr '\n' ' ')" = "a-rain.png a.png b-rain.png b.png " ] || fail "again: the folder holds $(ls -A again)"
identical again/a-rain.png first-a-rain.png || fail "again: a-rain.png is not what the first run wrote"
# The same with the results beside their inputs, where they go by default.
(cd again && env -u OMBREL_OUT_DIR "$frontend" ./*.png >../beside 2>&1)
status=$?
[ "$status" = 0 ] && [ "$(head -1 beside)" = "$program: left out, being the results of other inputs: ./a-rain.png ./b-rain.png" ] ||
  fail "again, beside the inputs: exit $status, said '$(cat beside)'"
[ "$(ls -A again | tr '\n' ' ')" = "a-rain.png a.png b-rain.png b.png " ] || fail "again, beside the inputs: the folder holds $(ls -A again)"
# With --no-clobber the first run's results stay, and are not rendered either.
(cd again && "$frontend" --no-clobber --out-dir . ./*.png >../kept 2>&1)
status=$?
[ "$status" = 0 ] || fail "again, --no-clobber: exit $status ($(cat kept))"
[ "$(cat kept)" = "$program: left out, being the results of other inputs: ./a-rain.png ./b-rain.png
0 of 2 pictures written; 2 kept, there already" ] || fail "again, --no-clobber: said '$(cat kept)'"
identical again/a-rain.png first-a-rain.png || fail "again, --no-clobber: a-rain.png changed"
cp pic.png again/a-rain-rain.png
(cd again && "$frontend" --out-dir . a.png a-rain.png a-rain-rain.png >../third 2>&1)
status=$?
[ "$status" = 0 ] || fail "a chain of results: exit $status ($(cat third))"
[ "$(head -1 third)" = "$program: left out, being the results of other inputs: a-rain.png" ] ||
  fail "a chain of results: said '$(head -1 third)'"
[ -f again/a-rain-rain-rain.png ] || fail "a chain of results: a-rain-rain.png was not rendered ($(ls again))"

# Given by another name, or reached through a link, the file a result goes
# to is an input it would replace, not an earlier result: that picture fails.
mkdir linked
cp pic.png linked/p.png
ln linked/p.png linked/q-rain.png
cp pic.png linked/q.png
render_both --out-dir linked linked/p.png linked/q.png
[ "$status" = 1 ] || fail "a hard link: exit $status ($(cat both))"
grep -qxF "$program: [2/2] linked/q.png: cannot write linked/q-rain.png: it is the input linked/p.png, and an input is never overwritten" both ||
  fail "a hard link: said '$(cat both)'"
[ -f linked/p-rain.png ] || fail "a hard link: p.png was not rendered"

# A folder of names asked about, left by a command killed outright, is
# removed by the next command writing there; a folder of another name, of
# the same form, is not the command's.
mkdir -p left/.names.ombrel-Ab12Cd left/.photos.ombrel-Ab12Cd
: >left/.names.ombrel-Ab12Cd/x-rain.png
: >left/.photos.ombrel-Ab12Cd/keep.png
render_both --out-dir left y.png
[ "$status" = 0 ] || fail "an abandoned folder: exit $status ($(cat both))"
[ ! -e left/.names.ombrel-Ab12Cd ] || fail "an abandoned folder of names was left"
[ -e left/.photos.ombrel-Ab12Cd/keep.png ] || fail "a folder that is not the command's was removed"
rm -rf left

[ -z "$(leftovers)" ] || fail "left $(leftovers)"
finish
