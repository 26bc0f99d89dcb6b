#!/usr/bin/env bash
# Commands started at once in one checkout all succeed: on a Wine prefix
# that does not exist yet (the first one makes it, the others wait), on the
# shared display and on displays of their own, two of them onto the same
# result; and each result is the picture it would be alone.
source "$(dirname "$0")/lib.sh"

export OMBREL_RENDER_PREFIX=${OMBREL_RENDER_PREFIX}-fresh
rm -rf "$OMBREL_RENDER_PREFIX" "$OMBREL_RENDER_PREFIX.lock"

picture make rgb.png 96 64
picture make gray.png 96 64 1
convert rgb.png -quality 90 photo.jpg
mkdir batch-own-display

# name | arguments | DISPLAY unset
commands=(
  "one|-o one.png rgb.png|"
  "two|-o two.png rgb.png|"
  "three|-o three.png rgb.png|own"
  "same result A|rgb.png|"
  "same result B|rgb.png|own"
  "batch|--out-dir batch-own-display gray.png photo.jpg rgb.png|own"
)
pids=()
for i in "${!commands[@]}"; do
  IFS='|' read -r name args own <<<"${commands[$i]}"
  # shellcheck disable=SC2086
  ( [ -z "$own" ] || unset DISPLAY; exec "$frontend" $args >"said.$i" 2>"err.$i" ) &
  pids+=($!)
done
for i in "${!commands[@]}"; do
  wait "${pids[$i]}"
  status=$?
  name=${commands[$i]%%|*}
  [ "$status" = 0 ] || fail "$name: exit $status ($(cat "err.$i"))"
done

for result in two.png three.png out/rgb-rain.png batch-own-display/rgb-rain.png; do
  cmp -s one.png "$result" || fail "$result is not the picture one.png is"
done
[ "$(describe batch-own-display/photo-rain.jpg | cut -d' ' -f1,2)" = "jpegload 96x64" ] ||
  fail "batch: photo-rain.jpg holds $(describe batch-own-display/photo-rain.jpg)"
[ -z "$(leftovers)" ] || fail "left $(leftovers)"

finish
