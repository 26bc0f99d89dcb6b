#!/usr/bin/env bash
# Folders whose file system stores two names as one: one that folds case,
# as FAT does on an SD card or a USB stick, and one that stores every name
# in Unicode's composed form, as APFS or ZFS may (a composed é and an e with
# a combining accent are one name there). Two results whose names differ
# only so are one file there: both pictures fail, naming each other, before
# any work, also in folders a result would make, and the rest of the
# batch is written; a result that would land
# on an input under another case fails; in a folder that tells the names
# apart they are two results. The FAT file system is an image made here,
# mounted through FUSE (fusefat), the other a FUSE file system of the
# test's own over a folder (normalising_fs.py), both in a mount namespace
# of the test's own so that they go with the test however it ends; without
# root or FUSE the test is skipped.
if [ -z "${OMBREL_FOLDING_TEST_NAMESPACE:-}" ]; then
  if [ "$(id -u)" = 0 ] && [ -c /dev/fuse ] && command -v fusefat >/dev/null && command -v mkfs.vfat >/dev/null &&
     /usr/bin/python3 -c 'import fusepy' 2>/dev/null && unshare --mount --propagation private true 2>/dev/null; then
    OMBREL_FOLDING_TEST_NAMESPACE=1 exec unshare --mount --propagation private "$0" "$@"
  fi
  echo "render_folding_test: skipped: its folders need root, /dev/fuse, fusefat, mkfs.vfat and python3-fusepy"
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
mkdir composed composed-backing dashes dashes-backing
/usr/bin/python3 "$(dirname "$0")/normalising_fs.py" composed-backing composed >/dev/null 2>&1 &
normalising=$!
/usr/bin/python3 "$(dirname "$0")/normalising_fs.py" dashes-backing dashes dashes >/dev/null 2>&1 &
dashing=$!
trap 'for m in card composed dashes; do fusermount -u "$work/$m"; done; kill "$fat" "$normalising" "$dashing"; wait
      rm -rf "$work"' EXIT
for _ in $(seq 100); do mountpoint -q card && mountpoint -q composed && mountpoint -q dashes && break; sleep 0.05; done
mountpoint -q card || { fail "fusefat cannot mount the image"; finish; }
mountpoint -q composed && mountpoint -q dashes || { fail "the normalising file systems did not mount"; finish; }
# The folder does fold case (else this test shows nothing).
: >card/Probe
[ -e card/PROBE ] || fail "the FAT folder tells case apart"
rm -f card/Probe
composed_e=$'caf\xc3\xa9' combining_e=$'cafe\xcc\x81'
: >"composed/$composed_e"
[ -e "composed/$combining_e" ] || fail "the normalising folder tells the forms apart"
rm -f "composed/$composed_e"

picture make pic.png 64 48
mkdir -p a b
convert pic.png a/IMG_0001.JPG
convert pic.png b/img_0001.jpg
cp pic.png "a/$composed_e.png"
cp pic.png "b/$combining_e.png"
cp pic.png other.png
# Folders a result keeps (--recursive), not on the card yet, whose names it
# would store as one.
mkdir Set set
cp pic.png Set/p.png
cp pic.png set/p.png

render_both() {
  "$frontend" "$@" >both 2>&1
  status=$?
}

# folder | arguments | exit status | lines that must be among those said, separated by '~' | what the folder holds after
cases=(
  "card|a/IMG_0001.JPG b/img_0001.jpg other.png|1|$program: [1/3] a/IMG_0001.JPG: cannot write card/IMG_0001-rain.JPG: it is also the result of b/img_0001.jpg (card/img_0001-rain.jpg, which the file system there takes for the same name)~$program: [2/3] b/img_0001.jpg: cannot write card/img_0001-rain.jpg: it is also the result of a/IMG_0001.JPG (card/IMG_0001-rain.JPG, which the file system there takes for the same name)~1 of 3 pictures written; 2 failed: a/IMG_0001.JPG b/img_0001.jpg|other-rain.png"
  "composed|a/$composed_e.png other.png b/$combining_e.png|1|$program: [1/3] a/$composed_e.png: cannot write composed/$composed_e-rain.png: it is also the result of b/$combining_e.png (composed/$combining_e-rain.png, which the file system there takes for the same name)~$program: [3/3] b/$combining_e.png: cannot write composed/$combining_e-rain.png: it is also the result of a/$composed_e.png (composed/$composed_e-rain.png, which the file system there takes for the same name)~1 of 3 pictures written; 2 failed: a/$composed_e.png b/$combining_e.png|other-rain.png"
  "card|--recursive Set set other.png|1|$program: [1/3] Set/p.png: cannot write card/Set/p-rain.png: it is also the result of set/p.png (card/set/p-rain.png, which the file system there takes for the same name)~$program: [2/3] set/p.png: cannot write card/set/p-rain.png: it is also the result of Set/p.png (card/Set/p-rain.png, which the file system there takes for the same name)~1 of 3 pictures written; 2 failed: Set/p.png set/p.png|other-rain.png"
  "here|a/IMG_0001.JPG b/img_0001.jpg a/$composed_e.png b/$combining_e.png other.png|0|5 of 5 pictures written|IMG_0001-rain.JPG $combining_e-rain.png $composed_e-rain.png img_0001-rain.jpg other-rain.png"
)
for c in "${cases[@]}"; do
  IFS='|' read -r folder args code expected after <<<"$c"
  [ "$folder" = here ] && { rm -rf here; mkdir here; }
  rm -f card/* composed/*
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

# A rule that no check of names foresees ("_" is "-"): the two results are
# rendered, and the second is told apart as it is put in place, by the
# device and inode of the file the first became: it fails, and the first
# stays as it was written.
picture make x_y.png 64 48 1
mv x_y.png a/x_y.png
cp pic.png b/x-y.png
render_both --jobs 2 --out-dir dashes a/x_y.png b/x-y.png other.png
[ "$status" = 1 ] || fail "dashes: exit $status ($(cat both))"
grep -qxF "$program: [2/3] b/x-y.png: cannot write dashes/x-y-rain.png: the file system there takes it for dashes/x_y-rain.png, which this command wrote" both ||
  fail "dashes: said '$(cat both)'"
identical dashes/x_y-rain.png a/x_y.png || fail "dashes: the first result was replaced"
[ -f dashes/other-rain.png ] || fail "dashes: the rest was not written ($(ls dashes))"

[ -z "$(leftovers)" ] || fail "left $(leftovers)"
finish
