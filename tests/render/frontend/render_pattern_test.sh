#!/usr/bin/env bash
# --pattern K gives a picture the drops of the filter's K-th application in
# one session (the server's test holds them to the stand-in host's K-th
# Start). Here, through the whole command: pattern 1 is the picture without
# the option, each K has drops of its own and the line names it, and with
# --pattern each the k-th input as given, a refused one counted, gets
# pattern k, byte for byte the picture --pattern k gives alone.
source "$(dirname "$0")/lib.sh"

picture make a.png 96 64
for k in 1 3 4; do cp a.png copy$k.png; done
head -c 300 a.png >cut.png

render -o plain.png a.png || fail "without --pattern: exit $status: $(cat err)"
for k in 1 2 3 4; do
  render --pattern "$k" -o "p$k.png" a.png || fail "pattern $k: exit $status: $(cat err)"
  said_written "a.png -> p$k.png: 96 x 64; amount 40, size 20$([ "$k" = 1 ] || echo ", pattern $k")" ||
    fail "pattern $k: said '$(cat said)'"
done
# --verbose also says what reaching the pattern took.
render --verbose --pattern 3 -o p3-again.png a.png || fail "pattern 3, --verbose: exit $status: $(cat err)"
grep -qxE "$(escape "a.png -> p3-again.png: 96 x 64, 3 planes; amount 40, size 20, pattern 3 (reached in X ms); Start took " |
  sed 's/X/[0-9.]+/')[0-9.]+ ms, [0-9.]+ ms of it rendering" said || fail "pattern 3, --verbose: said '$(cat said)'"
cmp -s p3.png p3-again.png || fail "--verbose drew another picture than pattern 3 without it"
identical p1.png plain.png || fail "pattern 1 differs from the picture without --pattern"
for pair in "1 2" "2 3" "3 4" "1 4"; do
  read -r k l <<<"$pair"
  identical "p$k.png" "p$l.png" && fail "patterns $k and $l are the same"
done

mkdir each
render --pattern each --out-dir each copy1.png cut.png copy3.png copy4.png
[ "$status" = 1 ] || fail "--pattern each: exit $status, not 1 (cut.png fails): $(cat err)"
for k in 1 3 4; do
  said_written "[$k/4] copy$k.png -> each/copy$k-rain.png: 96 x 64; amount 40, size 20$([ "$k" = 1 ] || echo ", pattern $k")" ||
    fail "--pattern each: no line for copy$k.png in '$(cat said)'"
  identical "each/copy$k-rain.png" "p$k.png" || fail "--pattern each: copy$k.png did not get pattern $k"
done

# What each job asks the server for, through the stand-in that logs it
# (fake_server.py), without Wine: --pattern K as K up to the largest, the
# drop values at their tops, --pattern each as the k-th input's k, a
# refused input counted.
use_fake_server
# options | inputs | each job's amount, size and pattern, in order
asked=(
  "|a.png|amount 0 size 0 pattern 1"
  "--pattern 2|a.png|amount 0 size 0 pattern 2"
  "--pattern 1000000000 --amount 100 --size 100|a.png|amount 100 size 100 pattern 1000000000"
  "--pattern each --jobs 1|copy1.png cut.png copy3.png|amount 0 size 0 pattern 1,amount 0 size 0 pattern 3"
)
for c in "${asked[@]}"; do
  IFS='|' read -r options inputs want <<<"$c"
  rm -rf asked && mkdir asked
  rm -f jobs.log
  # shellcheck disable=SC2086
  FAKE_SERVER=echo FAKE_SERVER_JOBS=$work/jobs.log render $options --out-dir asked $inputs
  got=$(paste -sd, jobs.log 2>/dev/null)
  [ "$got" = "$want" ] || fail "'$options': the server was asked for '$got', not '$want'"
done

finish
