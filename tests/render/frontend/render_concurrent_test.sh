#!/usr/bin/env bash
# Commands started at once in one checkout all succeed: on a Wine prefix
# that does not exist yet (the first one makes it, the others wait), on the
# prefix made, and as the commands before them leave (the prefix's Wine and
# Xvfb still winding down); with DISPLAY set and unset (they share the
# prefix's one Xvfb either way, and the last one stops it), two of them onto
# the same result; each result is the picture it would be alone, and
# nothing they started is left running. The one command that makes the
# prefix says so, once; and Wine leaves nothing in the user's home (no
# menu entries, desktop files or MIME types of the prefix's programs).
source "$(dirname "$0")/lib.sh"
mkdir home
export HOME=$work/home

export OMBREL_RENDER_PREFIX=${OMBREL_RENDER_PREFIX}-fresh
rm -rf "$OMBREL_RENDER_PREFIX" "$OMBREL_RENDER_PREFIX.lock"

# Large enough that the commands overlap while they render.
picture make rgb.png 2000 1500
picture make gray.png 2000 1500 1
convert rgb.png -quality 90 photo.jpg
# name | arguments | DISPLAY unset ("own")
commands=(
  "one|-o one.png rgb.png|"
  "two|-o two.png rgb.png|"
  "three|-o three.png rgb.png|own"
  "same result A|rgb.png|"
  "same result B|rgb.png|own"
  "batch|--out-dir batch-own-display gray.png photo.jpg rgb.png|own"
)
# What the commands left running: the Xvfbs they started, the prefix's Wine.
left_running() {
  local environ pid
  for environ in $(grep -lzxF -e "OMBREL_RENDER_PREFIX=$OMBREL_RENDER_PREFIX" -e "WINEPREFIX=$OMBREL_RENDER_PREFIX" \
                     /proc/[0-9]*/environ 2>/dev/null); do
    pid=${environ#/proc/} pid=${pid%/environ}
    tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$OMBREL_RENDER_PREFIX" ||
      tr '\0' '\n' <"/proc/$pid/cmdline" 2>/dev/null | head -1 | grep -q 'Xvfb$' ||
      continue
    echo "$pid $(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | cut -c1-60)"
  done
}

# The third wave starts as soon as the second has ended.
for wave in "fresh prefix" "made prefix" "while the last wave leaves"; do
  rm -rf out batch-own-display ./*-rain.* one.png two.png three.png
  mkdir batch-own-display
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
    [ "$status" = 0 ] || fail "$wave, $name: exit $status ($(cat "err.$i"))"
  done

  for result in two.png three.png out/rgb-rain.png batch-own-display/rgb-rain.png; do
    cmp -s one.png "$result" || fail "$wave: $result is not the picture one.png is"
  done
  [ "$(describe batch-own-display/photo-rain.jpg | cut -d' ' -f1,2)" = "jpegload 2000x1500" ] ||
    fail "$wave, batch: photo-rain.jpg holds $(describe batch-own-display/photo-rain.jpg)"
  [ -z "$(leftovers)" ] || fail "$wave: left $(leftovers)"
  makers=$(cat err.* | grep -c "making the render prefix $OMBREL_RENDER_PREFIX (once; it takes some seconds)$")
  [ "$makers" = "$([ "$wave" = "fresh prefix" ] && echo 1 || echo 0)" ] ||
    fail "$wave: $makers commands said they made the prefix: $(cat err.*)"
  [ "$wave" = "made prefix" ] && continue
  # The last command stops the shared Xvfb once the prefix's Wine has ended.
  for _ in $(seq 200); do
    xvfb=$(cat "$OMBREL_RENDER_PREFIX.display" 2>/dev/null)
    [ -n "$xvfb" ] || break
    sleep 0.05
  done
  [ -z "$xvfb" ] || fail "$wave: the shared Xvfb (display and process $xvfb) was not stopped"
  for _ in $(seq 100); do
    running=$(left_running)
    [ -n "$running" ] || break
    sleep 0.05
  done
  [ -z "$running" ] || fail "$wave: left running: $running"
done
[ -z "$(find home -mindepth 1 | head -3)" ] || fail "Wine wrote into the user's home: $(find home -mindepth 1 | head -3)"

finish
