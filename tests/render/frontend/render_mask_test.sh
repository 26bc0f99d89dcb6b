#!/usr/bin/env bash
# --mask: beside each result R.EXT a one-plane PNG R-mask.png of its drops,
# 255 inside each drop's circle and 0 elsewhere. Held to the pixels the
# plug-in changed, on pictures of noise where a drop changes nearly every
# pixel it covers: every changed pixel lies inside the mask, and few of the
# mask's pixels are unchanged (drops misplaced, of another pattern, twice
# or too large would leave many). The mask depends on the drops alone: the
# same for a JPEG result as for a PNG one.
source "$(dirname "$0")/lib.sh"

picture noise rgb.png 160 120 3 1
picture noise gray.png 97 61 1 2
picture noise rgba.png 64 48 4 3
picture noise tiny.png 12 9 3 4
mkdir -p batch

# name | options | input | result
cases=(
  "the first pattern||rgb.png|first.png"
  "pattern 3|--pattern 3|rgb.png|third.png"
  "a seed's pattern|--seed 5|rgb.png|seeded.png"
  "gray|--amount 70 --size 9|gray.png|gray-rain.png"
  "gray and alpha, many small drops|--amount 100 --size 2|rgba.png|rgba-rain.png"
  "drops larger than the picture|--amount 100 --size 30|tiny.png|tiny-rain.png"
)
for c in "${cases[@]}"; do
  IFS='|' read -r name options in result <<<"$c"
  # shellcheck disable=SC2086
  render --mask $options -o "$result" "$in" || { fail "$name: exit $status ($(cat err))"; continue; }
  mask=${result%.png}-mask.png
  got=$(picture against-mask "$in" "$result" "$mask")
  read -r outside covered unchanged <<<"$(sed 's/[a-z]*=//g' <<<"$got")"
  [[ $got == outside=* ]] || { fail "$name: $got"; continue; }
  [ "$outside" = 0 ] || fail "$name: $outside changed pixels outside the mask"
  [ "$covered" -gt 0 ] && [ $((unchanged * 20)) -lt "$covered" ] ||
    fail "$name: $unchanged of the mask's $covered pixels unchanged"
  [ "$(describe "$mask" | cut -d' ' -f1-3)" = "pngload $(describe "$in" | cut -d' ' -f2) planes=1" ] ||
    fail "$name: the mask is $(describe "$mask")"
done
# Another pattern, another mask; the seed's is that of the pattern it picked.
identical first-mask.png third-mask.png && fail "patterns 1 and 3 have one mask"
render --mask --seed 5 -o seeded-again.png rgb.png
picked=$(sed -n 's/.*, pattern \([0-9]*\)$/\1/p' said)
render --mask --pattern "$picked" -o asked.png rgb.png || fail "--pattern $picked: exit $status ($(cat err))"
cmp -s asked-mask.png seeded-mask.png || fail "the seed's mask is not that of pattern $picked"

# A batch, and another format: each result its mask beside it, the drops'
# alone whatever the result's format.
mkdir jpeg
render --mask --out-dir batch rgb.png gray.png || fail "batch: exit $status ($(cat err))"
cmp -s batch/rgb-rain-mask.png first-mask.png || fail "batch: rgb.png's mask differs from its own"
[[ $(picture against-mask gray.png batch/gray-rain.png batch/gray-rain-mask.png) == outside=0\ * ]] ||
  fail "batch: gray.png's mask: $(picture against-mask gray.png batch/gray-rain.png batch/gray-rain-mask.png)"
render --mask -o jpeg/first.jpg rgb.png || fail "JPEG: exit $status ($(cat err))"
cmp -s jpeg/first-mask.png first-mask.png || fail "JPEG: the mask beside it is not the drops'"

# Its name is checked as a result's, before any work: never an input, never
# another picture's result, or that picture fails; and there is no file
# beside standard output, so that command line is refused.
cp rgb.png clash.png
cp rgb.png clash-rain-mask.png
mkdir same
cp rgb.png same/x.png
cp rgb.png same/x-mask.png
# status | options | what is said
refusals=(
  "1|--out-dir . clash.png clash-rain-mask.png|clash.png: cannot write ./clash-rain-mask.png: it is the input clash-rain-mask.png"
  "1|--suffix= --out-dir batch same/x.png same/x-mask.png|same/x.png: cannot write batch/x-mask.png: it is also the result of same/x-mask.png"
  "2|-o - --format png rgb.png|--mask writes a picture beside each result"
)
for c in "${refusals[@]}"; do
  IFS='|' read -r expected options saying <<<"$c"
  # shellcheck disable=SC2086
  render --mask $options >/dev/null
  [ "$status" = "$expected" ] && grep -qF -- "$saying" err || fail "--mask $options: exit $status, said '$(cat err)'"
done
[ ! -e clash-rain.png ] && [ ! -e batch/x.png ] && [ ! -e batch/x-mask.png ] || fail "a picture that failed was written"
[ -e clash-rain-mask-rain.png ] && [ -e clash-rain-mask-rain-mask.png ] || fail "the picture beside the one that failed was not written"

[ -z "$(leftovers)" ] || fail "left $(leftovers)"
finish
