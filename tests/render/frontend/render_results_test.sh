#!/usr/bin/env bash
# Where a result goes when something is there already, and names as long as
# the file system takes: a replaced file keeps its permission bits (and, for
# root, its owner), a symbolic link is written through and stays a link,
# another hard link keeps the old picture, and a name of the longest length
# is written although the hidden name beside it is longer. Each case's
# result must then be the rendered picture, in the file it names.
source "$(dirname "$0")/lib.sh"
umask 022

picture make in.png 64 48
picture make old.png 32 24 1
longest=$(getconf NAME_MAX .)
long=$(printf 'n%.0s' $(seq $((longest - 4)))).png
# The same length in two-byte letters (after one of one byte, so that the
# hidden name's cut falls inside a letter and must move to its start).
wide=a$(printf 'é%.0s' $(seq $(((longest - 5) / 2)))).png
grown=$(printf 'g%.0s' $(seq $((longest - 9))))
mkdir elsewhere

# name | how the place is prepared | -o | the file that must hold the result | its mode | a link that must stay, and where it leads
cases=(
  "a new file|:|new.png|new.png|644|"
  "a file of mode 600|cp old.png private.png; chmod 600 private.png|private.png|private.png|600|"
  "a file of mode 660|cp old.png shared.png; chmod 660 shared.png|shared.png|shared.png|660|"
  "a symbolic link|cp old.png elsewhere/target.png; chmod 640 elsewhere/target.png; ln -s elsewhere/target.png link.png|link.png|elsewhere/target.png|640|link.png:elsewhere/target.png"
  "a link to a link|cp old.png elsewhere/far.png; ln -s elsewhere/far.png near.png; ln -s near.png chain.png|chain.png|elsewhere/far.png|644|chain.png:near.png"
  "a hard link|cp old.png hard.png; ln hard.png other-name.png|hard.png|hard.png|644|"
  "the longest name|:|$long|$long|644|"
  "the longest name in two-byte letters|:|$wide|$wide|644|"
)
if [ "$(id -u)" = 0 ]; then
  cases+=("another user's file, kept theirs by root|cp old.png theirs.png; chown nobody:nogroup theirs.png; chmod 640 theirs.png|theirs.png|theirs.png|640|")
fi
for c in "${cases[@]}"; do
  IFS='|' read -r name prepare out file mode link <<<"$c"
  (eval "$prepare") || { fail "$name: cannot prepare it"; continue; }
  # A replaced file's owner stays where the system lets it (root, or a
  # group of the caller's); a new file is the caller's.
  if [ -e "$file" ]; then owner=$(stat -c %U:%G "$file"); else owner=$(id -un):$(id -gn); fi
  render -o "$out" in.png || { fail "$name: exit $status ($(cat err))"; continue; }
  [ "$(describe "$file" | cut -d' ' -f2,3)" = "64x48 planes=3" ] || fail "$name: $file holds $(describe "$file")"
  [ "$(stat -c %a "$file")" = "$mode" ] || fail "$name: $file has mode $(stat -c %a "$file"), not $mode"
  [ "$(stat -c %U:%G "$file")" = "$owner" ] || fail "$name: $file belongs to $(stat -c %U:%G "$file"), not $owner"
  if [ -n "$link" ]; then
    [ -L "${link%%:*}" ] && [ "$(readlink "${link%%:*}")" = "${link#*:}" ] ||
      fail "$name: ${link%%:*} is no longer a link to ${link#*:} ($(ls -l "${link%%:*}"))"
  fi
done
# The file's other name still shows the picture it held.
identical other-name.png old.png || fail "a hard link: the other name no longer holds the old picture"

# A default result of the longest name, in a batch.
mkdir batch
cp in.png "$grown.png"
render --out-dir batch in.png "$grown.png" || fail "a default name of the longest length: exit $status ($(cat err))"
[ -f "batch/$grown-rain.png" ] || fail "a default name of the longest length: not written ($(ls batch))"

# Without -o or --out-dir, as a user runs it (no folder from the tests'
# environment): each result beside its input, so two inputs of one name in
# two folders keep their own results, and nothing lands elsewhere.
mkdir -p beside/a beside/b
cp in.png beside/in.png
cp in.png beside/a/x.png
cp old.png beside/b/x.png
(cd beside && unset OMBREL_OUT_DIR && exec "$frontend" in.png a/x.png "$work/beside/b/x.png" >../said 2>../err)
status=$?
[ "$status" = 0 ] || fail "beside the inputs: exit $status ($(cat err))"
for line in "[1/3] in.png -> in-rain.png: 64 x 48; amount 40, size 20" \
            "[2/3] a/x.png -> a/x-rain.png: 64 x 48; amount 40, size 20" \
            "[3/3] $work/beside/b/x.png -> $work/beside/b/x-rain.png: 32 x 24; amount 40, size 20"; do
  grep -qxF -- "$line" said || fail "beside the inputs: no line '$line' in '$(cat said)'"
done
render -o alone-in.png in.png && identical beside/in-rain.png alone-in.png || fail "beside the inputs: in-rain.png is not in.png rendered"
render -o alone-old.png old.png && identical beside/b/x-rain.png alone-old.png || fail "beside the inputs: b/x-rain.png is not b/x.png rendered"
[ "$(cd beside && find . -type f | LC_ALL=C sort | paste -sd' ' -)" = \
  "./a/x-rain.png ./a/x.png ./b/x-rain.png ./b/x.png ./in-rain.png ./in.png" ] ||
  fail "beside the inputs: the folders hold $(cd beside && find . -type f | LC_ALL=C sort | paste -sd' ' -)"
[ ! -e out ] || fail "beside the inputs: a result folder $(ls out) was made"
# A walked folder gets its results beside their inputs too; walked again,
# it holds them, and they are left out as the other inputs' results.
for run in first second; do
  (cd beside && unset OMBREL_OUT_DIR && exec "$frontend" --recursive a b >../said 2>../err)
  status=$?
  [ "$status" = 0 ] && grep -qxF "[1/2] a/x.png -> a/x-rain.png: 64 x 48; amount 40, size 20" said &&
    grep -qxF "[2/2] b/x.png -> b/x-rain.png: 32 x 24; amount 40, size 20" said ||
    fail "--recursive beside the inputs, $run run: exit $status, said '$(cat said)' ($(cat err))"
done
[ "$(cd beside && find a b -type f | LC_ALL=C sort | paste -sd' ' -)" = "a/x-rain.png a/x.png b/x-rain.png b/x.png" ] ||
  fail "--recursive beside the inputs: the folders hold $(cd beside && find a b -type f | LC_ALL=C sort | paste -sd' ' -)"

[ -z "$(leftovers)" ] || fail "left $(leftovers)"
finish
