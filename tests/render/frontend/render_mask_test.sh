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
# beside standard output, so that command line is refused. An input that is
# another's mask by its own name in its own folder is an earlier run's, left
# out and replaced, as an earlier result is (render_lists_test).
cp rgb.png clash.png
mkdir linked
cp rgb.png elsewhere.png
ln elsewhere.png linked/clash-rain-mask.png
mkdir same
cp rgb.png same/x.png
cp rgb.png same/x-mask.png
mkdir again
cp rgb.png again/a.png
render --mask --out-dir again again/a.png || fail "in place: exit $status ($(cat err))"
# status | options | what is said
refusals=(
  "1|--out-dir linked clash.png elsewhere.png|clash.png: cannot write linked/clash-rain-mask.png: it is the input elsewhere.png"
  "1|--suffix= --out-dir batch same/x.png same/x-mask.png|same/x.png: cannot write batch/x-mask.png: it is also the result of same/x-mask.png"
  "2|-o - --format png rgb.png|--mask writes a picture beside each result"
  "0|--out-dir again again/a-rain-mask.png again/a.png again/a-rain.png|left out, being the results of other inputs: again/a-rain-mask.png again/a-rain.png"
  "0|-n --out-dir again again/a-rain-mask.png again/a.png again/a-rain.png|left out, being the results of other inputs: again/a-rain-mask.png again/a-rain.png"
)
for c in "${refusals[@]}"; do
  IFS='|' read -r expected options saying <<<"$c"
  # shellcheck disable=SC2086
  render --mask $options >/dev/null
  [ "$status" = "$expected" ] && grep -qF -- "$saying" err || fail "--mask $options: exit $status, said '$(cat err)'"
done
[ ! -e linked/clash-rain.png ] && cmp -s linked/clash-rain-mask.png rgb.png && [ ! -e batch/x.png ] &&
  [ ! -e batch/x-mask.png ] || fail "a picture that failed was written"
[ -e linked/elsewhere-rain.png ] && [ -e linked/elsewhere-rain-mask.png ] || fail "the picture beside the one that failed was not written"
[ "$(ls again)" = "$(printf '%s\n' a-rain-mask.png a-rain.png a.png)" ] && cmp -s again/a-rain-mask.png first-mask.png ||
  fail "in place again: $(ls again)"

# --no-clobber: a picture is kept only when its result and its mask are
# both there. With one of the two there, the other is made, and the one
# there is kept, never replaced, when it is what this run makes of the
# picture: a set made without masks gets its masks. Otherwise the picture
# fails, so no result stands beside another run's drops.
mkdir ref plain other
render --mask --seed 5 --out-dir ref rgb.png gray.png || fail "-n: the reference: exit $status ($(cat err))"
render --seed 5 --out-dir plain rgb.png gray.png || fail "-n: the set without masks: exit $status ($(cat err))"
render --mask --seed 6 --out-dir other rgb.png gray.png || fail "-n: another seed: exit $status ($(cat err))"
cmp -s plain/rgb-rain.png ref/rgb-rain.png || fail "-n: a result made without --mask differs"
# name | what is there before, from those runs | exit status | the summary |
# a line said (what comes before and after *) | each file after: as in ref, plain, other, or none
cases=(
  "results there, masks not|plain/rgb-rain.png plain/gray-rain.png|0|0 of 2 pictures written; 2 kept, there already, and given their masks|[1/2] rgb.png -> resumed/rgb-rain.png: 160 x 120;*; kept, there already, and given its mask|rgb-rain.png:ref rgb-rain-mask.png:ref gray-rain.png:ref gray-rain-mask.png:ref"
  "one result there, the other picture not begun|plain/rgb-rain.png|0|1 of 2 pictures written; 1 kept, there already, and given its mask|[1/2] rgb.png ->*; kept, there already, and given its mask|rgb-rain.png:ref rgb-rain-mask.png:ref gray-rain.png:ref gray-rain-mask.png:ref"
  "masks there, results not|ref/rgb-rain-mask.png ref/gray-rain-mask.png|0|2 of 2 pictures written|[2/2] gray.png -> resumed/gray-rain.png: 97 x 61;*; its mask kept, there already|rgb-rain.png:ref rgb-rain-mask.png:ref gray-rain.png:ref gray-rain-mask.png:ref"
  "one pair there, one result alone|ref/rgb-rain.png ref/rgb-rain-mask.png plain/gray-rain.png|0|0 of 2 pictures written; 2 kept, there already, 1 of them given its mask|[2/2] gray.png ->*; kept, there already, and given its mask|rgb-rain.png:ref rgb-rain-mask.png:ref gray-rain.png:ref gray-rain-mask.png:ref"
  "both pairs there|ref/rgb-rain.png ref/rgb-rain-mask.png ref/gray-rain.png ref/gray-rain-mask.png|0|0 of 2 pictures written; 2 kept, there already||rgb-rain.png:ref rgb-rain-mask.png:ref gray-rain.png:ref gray-rain-mask.png:ref"
  "a result of other drops there|other/rgb-rain.png|1|1 of 2 pictures written; 1 failed: rgb.png|[1/2] rgb.png: cannot write resumed/rgb-rain-mask.png: resumed/rgb-rain.png, kept there, is not the result this run makes, so its drops are not known (made with other values or options); remove it to make both anew|rgb-rain.png:other rgb-rain-mask.png:none gray-rain.png:ref gray-rain-mask.png:ref"
  "a mask of other drops there|other/gray-rain-mask.png|1|1 of 2 pictures written; 1 failed: gray.png|[2/2] gray.png: cannot write resumed/gray-rain.png: resumed/gray-rain-mask.png, kept there, is not of the drops this run draws (made with other values or options); remove it to make both anew|rgb-rain.png:ref rgb-rain-mask.png:ref gray-rain.png:none gray-rain-mask.png:other"
)
for c in "${cases[@]}"; do
  IFS='|' read -r name before code summary line after <<<"$c"
  rm -rf resumed && mkdir resumed
  for file in $before; do cp "$file" resumed/; done
  there=$(cd resumed && stat -c '%i %n' -- * 2>/dev/null)
  render -n --mask --seed 5 --out-dir resumed rgb.png gray.png
  [ "$status" = "$code" ] || fail "-n, $name: exit $status, not $code ($(cat err))"
  [ "$(tail -1 said)" = "$summary" ] || fail "-n, $name: summary '$(tail -1 said)'"
  if [ -n "$line" ]; then
    head=${line%%\**} found=
    tail=${line#"$head"}
    while IFS= read -r said_line; do
      [[ $said_line == *"$head"*"${tail#\*}" ]] && found=1
    done < <(cat said err)
    [ -n "$found" ] || fail "-n, $name: no line '$line' in '$(cat said err)'"
  fi
  [ -z "$there" ] || [ "$(cd resumed && stat -c '%i %n' -- $(awk '{print $2}' <<<"$there"))" = "$there" ] ||
    fail "-n, $name: a file there was replaced"
  for each in $after; do
    file=${each%%:*} from=${each#*:}
    if [ "$from" = none ]; then
      [ ! -e "resumed/$file" ] || fail "-n, $name: $file was written"
    else
      cmp -s "resumed/$file" "$from/$file" || fail "-n, $name: $file is not as in $from"
    fi
  done
done
# A picture alone says so on its line.
rm -rf resumed && mkdir resumed && cp plain/rgb-rain.png resumed/
render -n --mask --seed 5 -o resumed/rgb-rain.png rgb.png
[ "$status" = 0 ] && [[ $(cat said) == "rgb.png -> resumed/rgb-rain.png: 160 x 120;"*"; kept, there already, and given its mask" ]] ||
  fail "-n alone: exit $status, said '$(cat said)' ($(cat err))"
cmp -s resumed/rgb-rain-mask.png ref/rgb-rain-mask.png || fail "-n alone: not the mask of the result there"

[ -z "$(leftovers)" ] || fail "left $(leftovers)"
finish
