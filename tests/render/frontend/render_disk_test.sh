#!/usr/bin/env bash
# File systems at their limits, small ones of the test's own: a full disk
# names the result and gives the system's own words, leaves no hidden file
# and keeps the file it would have replaced, and a batch goes on past it; a
# read-only file system is refused before any rendering. The file systems
# are tmpfs mounted in a mount namespace of the test's own, so that they go
# with it however it ends; that needs root, and the test is skipped without.
if [ -z "${OMBREL_DISK_TEST_NAMESPACE:-}" ]; then
  if [ "$(id -u)" = 0 ] && unshare --mount --propagation private true 2>/dev/null; then
    OMBREL_DISK_TEST_NAMESPACE=1 exec unshare --mount --propagation private "$0" "$@"
  fi
  echo "render_disk_test: skipped: its file systems need root to be mounted"
  exit 77
fi
source "$(dirname "$0")/lib.sh"

picture make small.png 64 48
cp small.png small2.png
# Noise does not compress: its result is far larger than the disk.
convert -seed 1 -size 600x400 xc: +noise Random noise.png
mkdir disk
disk=$work/disk

# name | mount options | what is on the disk before, then ro to make it read-only | arguments | exit status | what stderr says
cases=(
  "a full disk|size=300k||-o $disk/wet.png noise.png|1|noise.png: cannot write $disk/wet.png: No space left on device"
  "a full disk, replacing a result|size=300k|wet.png|-o $disk/wet.png noise.png|1|noise.png: cannot write $disk/wet.png: No space left on device"
  "a batch on a full disk|size=300k||--out-dir $disk small.png noise.png small2.png|1|[2/3] noise.png: cannot write $disk/noise-rain.png: No space left on device"
  "a read-only file system|size=300k,ro||-o $disk/wet.png small.png|2|cannot write $disk/wet.png: the folder $disk is not writable: Read-only file system"
  "a read-only file system, replacing a result|size=300k|wet.png ro|-o $disk/wet.png small.png|2|cannot write $disk/wet.png: the file there may not be replaced: Read-only file system"
)
for c in "${cases[@]}"; do
  IFS='|' read -r name options before args code message <<<"$c"
  mount -t tmpfs -o "$options" tmpfs "$disk" || { fail "$name: cannot mount a tmpfs"; continue; }
  for step in $before; do
    if [ "$step" = ro ]; then mount -o remount,ro "$disk"; else cp small.png "$disk/$step"; fi
  done
  kept=$(cd "$disk" && md5sum -- * 2>/dev/null)
  # shellcheck disable=SC2086
  render $args
  [ "$status" = "$code" ] || fail "$name: exit $status, not $code ($(cat err))"
  grep -qxF -- "$(basename "$frontend"): $message" err || fail "$name: said '$(cat err)'"
  [ -z "$(find "$disk" -name '.*.ombrel-*')" ] || fail "$name: left $(find "$disk" -name '.*.ombrel-*')"
  [ -z "$kept" ] || [ "$(cd "$disk" && md5sum -- $(awk '{print $2}' <<<"$kept"))" = "$kept" ] ||
    fail "$name: a file that was there changed"
  case $name in
    "a batch"*)
      [ -f "$disk/small-rain.png" ] && [ -f "$disk/small2-rain.png" ] ||
        fail "$name: the pictures that fit were not written ($(ls "$disk"))" ;;
  esac
  umount "$disk" || fail "$name: cannot unmount the tmpfs"
done

# A batch on a disk that holds only some of its results, on several
# servers: the same pictures are written, and the same fail, as with one
# server, however the servers' results come in; with --mask the same
# results and masks, and never a mask without its result. The first
# picture's result is held back until those after it are whole (they then
# take the room it needs, unless they give it back, masks and all); one
# near the end is small enough to fit after the others failed. The fake
# server (the pixels come back as they went, its drops scattered), so that
# the servers finish in no set order.
use_fake_server
mkdir full
convert -seed 2 -size 200x180 xc: +noise Random -depth 8 full/p1.png
for k in 2 3 4 5 6 7 9; do convert -seed $k -size 64x64 xc: +noise Random -depth 8 full/p$k.png; done
convert -seed 8 -size 16x16 xc: +noise Random -depth 8 full/p8.png
# The lines said and the files written (their sizes, whether whole, and
# their bytes), the trace left out (a run that differs shows it besides).
outcome() {
  cat said
  grep -v '^trace ' err
  (cd "$disk" && for f in *; do echo "$(stat -c %s "$f") $(pngcheck -q "$f" >/dev/null && echo whole) $(md5sum "$f")"; done)
}
declare -A outcomes
for mask in "" --mask; do
  for jobs in 1 4 4 4; do
    name="several servers${mask:+, $mask}, --jobs $jobs"
    mount -t tmpfs -o size=200k tmpfs "$disk" || { fail "$name: cannot mount a tmpfs"; continue; }
    rm -f release err  # what this case waits for is in its own trace only
    (cd full && OMBREL_TRACE=1 OMBREL_TRACE_HOLD="writing 1" OMBREL_TRACE_HOLD_RELEASE=$work/release \
       "$frontend" $mask --jobs $jobs --out-dir "$disk" p?.png >../said 2>../err) &
    pid=$!
    if [ "$jobs" = 1 ]; then
      touch release
    else
      for _ in $(seq 400); do
        [ "$(grep -c '  result ready ' err 2>/dev/null)" -ge 6 ] 2>/dev/null && break
        sleep 0.05
      done
      touch release
    fi
    wait "$pid"
    status=$?
    [ "$status" = 1 ] || fail "$name: exit $status ($(cat err))"
    outcomes[$mask$jobs]+="$(outcome)"$'\n'
    [ "$jobs" = 1 ] || [ "$(outcome)" = "${outcomes[${mask}1]%$'\n'}" ] ||
      fail "$name: $(outcome | tr '\n' '|') instead of what one server gives: ${outcomes[${mask}1]//$'\n'/|}; the stages of the run: $(grep '^trace ' err | tr '\n' '|')"
    for m in "$disk"/*-mask.png; do
      [ ! -e "$m" ] || [ -e "${m%-mask.png}.png" ] || fail "$name: $(basename "$m") without its result"
    done
    [ -z "$(find "$disk" -name '.*.ombrel-*')" ] || fail "$name: left $(find "$disk" -name '.*.ombrel-*')"
    umount "$disk" || fail "$name: cannot unmount the tmpfs"
  done
  # The case shows something only if the disk held some results but not all.
  grep -q "p1-rain${mask:+-mask}.png" <<<"${outcomes[${mask}1]}" &&
    grep -q 'No space left on device' <<<"${outcomes[${mask}1]}" ||
    fail "several servers${mask:+, $mask}: with one server, $(tr '\n' '|' <<<"${outcomes[${mask}1]}")"
done

finish
