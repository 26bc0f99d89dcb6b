#!/usr/bin/env bash
# A folder whose file system folds case, as FAT does on an SD card or a USB
# stick: two results whose names differ only in case are one file there.
# Both pictures fail, naming each other, before any work, and the rest of
# the batch is written; a result that would land on an input under another
# case fails; in a folder that tells case apart the same names are two
# results. The FAT file system is an image made here, mounted through FUSE
# (fusefat) in a mount namespace of the test's own, so it goes with the
# test however it ends; without root or FUSE the test is skipped. Its
# names are ASCII: fusefat refuses others, so Unicode's forms cannot be
# shown here (the front end asks the file system alone, whatever it folds).
if [ -z "${OMBREL_FOLDING_TEST_NAMESPACE:-}" ]; then
  if [ "$(id -u)" = 0 ] && [ -c /dev/fuse ] && command -v fusefat >/dev/null && command -v mkfs.vfat >/dev/null &&
     unshare --mount --propagation private true 2>/dev/null; then
    OMBREL_FOLDING_TEST_NAMESPACE=1 exec unshare --mount --propagation private "$0" "$@"
  fi
  echo "render_folding_test: skipped: a FAT folder needs root, /dev/fuse, fusefat and mkfs.vfat"
  exit 77
fi
source "$(dirname "$0")/lib.sh"
use_fake_server
program=$(basename "$frontend")

truncate -s 8M fat.img
mkfs.vfat fat.img >/dev/null || { fail "mkfs.vfat failed"; finish; }
mkdir card
# In the foreground, so that it is stopped by its process id.
fusefat -f -o rw+ fat.img card >/dev/null 2>&1 &
fat=$!
trap 'fusermount -u "$work/card" 2>/dev/null; kill "$fat" 2>/dev/null; wait "$fat"; rm -rf "$work"' EXIT
for _ in $(seq 100); do mountpoint -q card && break; sleep 0.05; done
mountpoint -q card || { fail "fusefat cannot mount the image"; finish; }
# The folder does fold case (else this test shows nothing).
: >card/Probe
[ -e card/PROBE ] || fail "the FAT folder tells case apart"
rm -f card/Probe

picture make pic.png 64 48
mkdir -p a b
convert pic.png a/IMG_0001.JPG
convert pic.png b/img_0001.jpg
cp pic.png other.png

render_both() {
  "$frontend" "$@" >both 2>&1
  status=$?
}

# folder | arguments | exit status | lines that must be among those said, separated by '~' | what the folder holds after
cases=(
  "card|a/IMG_0001.JPG b/img_0001.jpg other.png|1|$program: [1/3] a/IMG_0001.JPG: cannot write card/IMG_0001-rain.JPG: it is also the result of b/img_0001.jpg (card/img_0001-rain.jpg, which the file system there takes for the same name)~$program: [2/3] b/img_0001.jpg: cannot write card/img_0001-rain.jpg: it is also the result of a/IMG_0001.JPG (card/IMG_0001-rain.JPG, which the file system there takes for the same name)~1 of 3 pictures written; 2 failed: a/IMG_0001.JPG b/img_0001.jpg|other-rain.png"
  "here|a/IMG_0001.JPG b/img_0001.jpg other.png|0|3 of 3 pictures written|IMG_0001-rain.JPG img_0001-rain.jpg other-rain.png"
)
for c in "${cases[@]}"; do
  IFS='|' read -r folder args code expected after <<<"$c"
  [ "$folder" = here ] && { rm -rf here; mkdir here; }
  rm -f card/*
  # shellcheck disable=SC2086
  render_both --out-dir $folder $args
  [ "$status" = "$code" ] || fail "$folder: exit $status, not $code ($(cat both))"
  while IFS= read -r line; do
    grep -qxF -- "$line" both || fail "$folder: no line '$line' in '$(cat both)'"
  done < <(tr '~' '\n' <<<"$expected")
  [ "$(LC_ALL=C ls -A "$folder" | tr '\n' ' ' | sed 's/ $//')" = "$after" ] || fail "$folder: it holds '$(ls -A "$folder")'"
done

# An input in the folder, and a result that is that input under another
# case: that picture fails; the input's own result is written.
rm -f card/*
cp pic.png card/Shot-rain.png
cp pic.png card/shot.png
render_both --out-dir card card/shot.png card/Shot-rain.png
[ "$status" = 1 ] || fail "onto an input: exit $status ($(cat both))"
grep -qxF "$program: [1/2] card/shot.png: cannot write card/shot-rain.png: it is the input card/Shot-rain.png, and an input is never overwritten" both ||
  fail "onto an input: said '$(cat both)'"
identical card/Shot-rain.png pic.png || fail "onto an input: the input changed"
[ -f card/Shot-rain-rain.png ] || fail "onto an input: the other picture was not written ($(ls card))"

[ -z "$(leftovers)" ] || fail "left $(leftovers)"
finish
