#!/usr/bin/env bash
# --seed S gives each picture a pattern picked from its pixels and S alone:
# the same picture gets the same bytes however the work is given (alone,
# anywhere in a batch, in another order, split over commands, on several
# servers, resumed with --no-clobber, from another file format of the same
# pixels); a picture that differs in one pixel, or another S, gets another
# pattern; and the pattern the line names is the one --pattern gives.
source "$(dirname "$0")/lib.sh"

picture make a.png 96 64
for name in b c d; do picture make "$name.png" 96 64; done
# The same pixels but for one of each: each picture its own.
convert b.png -fill '#ff0000' -draw 'point 5,5' b.png
convert c.png -fill '#00ff00' -draw 'point 90,60' c.png
convert d.png -fill '#0000ff' -draw 'point 0,0' d.png
vips copy a.png a.tif
mkdir -p alone batch reversed split jobs resumed

pattern_in() { sed -n "s/^.*$(escape "$1") -> .*, pattern \([0-9]*\)\$/\1/p" said; }

render --seed 7 --out-dir batch a.png b.png c.png d.png || fail "batch: exit $status ($(cat err))"
declare -A pattern
for name in a b c d; do
  pattern[$name]=$(pattern_in "$name.png")
  [ -n "${pattern[$name]}" ] || fail "$name.png: no pattern in '$(cat said)'"
done
# Different pictures, different patterns.
[ "$(printf '%s\n' "${pattern[@]}" | sort -u | wc -l)" = 4 ] || fail "patterns of four pictures: ${pattern[*]}"

# Its folder | how the work is given | the command
cases=(
  "alone|alone|render --seed 7 -o alone/c-rain.png c.png"
  "reversed|in another order|render --seed 7 --out-dir reversed d.png c.png b.png a.png"
  "split|split over two commands|render --seed 7 --out-dir split c.png d.png && render --seed 7 --out-dir split b.png a.png"
  "jobs|on two servers|render --seed 7 --jobs 2 --out-dir jobs b.png d.png a.png c.png"
  "resumed|resumed|render --seed 7 --out-dir resumed b.png && render --seed 7 -n --out-dir resumed a.png b.png c.png d.png"
)
for c in "${cases[@]}"; do
  IFS='|' read -r folder how command <<<"$c"
  eval "$command" || { fail "$how: exit $status ($(cat err))"; continue; }
  for result in "$folder"/*-rain.png; do
    cmp -s "$result" "batch/${result#*/}" || fail "$how: ${result#*/} differs from the batch's"
  done
done
[ "$(ls resumed | wc -l)" = 4 ] || fail "resumed: $(ls resumed)"

# The pixels pick, not the file: the same picture as TIFF gets a's pattern
# and a's pixels.
render --seed 7 -o a-from-tif.png a.tif || fail "TIFF: exit $status ($(cat err))"
[ "$(pattern_in a.tif)" = "${pattern[a]}" ] || fail "a.tif got pattern $(pattern_in a.tif), a.png ${pattern[a]}"
identical a-from-tif.png batch/a-rain.png || fail "a.tif was rendered otherwise than a.png"

# Another seed, another set; each picked pattern is the one --pattern gives.
mkdir reseeded
render --seed 8 --out-dir reseeded a.png b.png || fail "seed 8: exit $status ($(cat err))"
declare -A reseeded
for name in a b; do reseeded[$name]=$(pattern_in "$name.png"); done
for name in a b; do
  [ -n "${reseeded[$name]}" ] && [ "${reseeded[$name]}" != "${pattern[$name]}" ] ||
    fail "$name.png: seed 8 picked ${reseeded[$name]:-none}, seed 7 ${pattern[$name]}"
  render --pattern "${pattern[$name]}" -o "$name-asked.png" "$name.png" || fail "--pattern ${pattern[$name]}: exit $status"
  cmp -s "$name-asked.png" "batch/$name-rain.png" || fail "$name.png: not pattern ${pattern[$name]}'s bytes"
done

# Refused before any work: options | what is said
refusals=(
  "--seed 7 --pattern 3|--seed picks each picture's pattern; give no --pattern with it"
  "--seed -1|--seed takes a whole number from 0 to 2147483647"
  "--seed x|--seed takes a whole number from 0 to 2147483647"
)
for c in "${refusals[@]}"; do
  IFS='|' read -r options saying <<<"$c"
  # shellcheck disable=SC2086
  render $options -o refused.png a.png
  [ "$status" = 2 ] && grep -qF -- "$saying" err || fail "$options: exit $status, said '$(cat err)'"
done
[ ! -e refused.png ] || fail "a refused command wrote its result"

finish
