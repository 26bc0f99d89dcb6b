#!/usr/bin/env bash
# What the render command refuses, before Wine starts: each case one line on
# stderr with the user's own path and the cause (no Windows path, no CR), its
# exit status, no file written or changed, nothing left beside a target, and
# Wine never started. Among them every way a result could replace an input.
source "$(dirname "$0")/lib.sh"

# Stands in for Wine's runner: a refusal must come before anything runs.
cat >wine-spy <<SPY
#!/bin/sh
touch "$work/wine was started"
exit 1
SPY
chmod +x wine-spy
export OMBREL_WINE_RUN=$work/wine-spy

picture make rgb.png 64 48
picture make rgb-rain.png 64 48
mkdir sub folder
cp rgb.png sub/rgb.png
ln rgb.png hardlink.png
ln -s rgb.png symlink.png
echo "not a picture" >text.png
: >empty.png
head -c 300 rgb.png >cut.png
convert rgb.png -quality 90 photo.jpg
head -c $(($(stat -c %s photo.jpg) - 200)) photo.jpg >cut.jpg
vips copy rgb.png photo.webp
head -c $(($(stat -c %s photo.webp) / 2)) photo.webp >cut.webp
# Five planes: RGBA and one more.
vips bandjoin_const rgb.png five.tif "100 100"
# A header of 20000 x 15000 RGB pixels (900 MB): refused from the header alone.
printf 'P6\n20000 15000\n255\n' >huge.ppm
head -c 1000 /dev/zero >>huge.ppm
# Files that are not regular: opening a named pipe would wait for a writer.
mkfifo fifo.png
python3 -c 'import socket, sys; socket.socket(socket.AF_UNIX).bind(sys.argv[1])' socket.png
mkdir folder.png
ln -s nowhere/wet.png dangling.png
# Names one byte longer than the file system takes: given, and made from
# an input's name.
longest=$(getconf NAME_MAX .)
long=$(printf 'n%.0s' $(seq $((longest - 3)))).png
grows=$(printf 'd%.0s' $(seq $((longest - 8))))
cp rgb.png "$grows.png"
printf 'rgb.png\nphoto.jpg\n' >two.list
find . -type f ! -name wine-spy ! -name before.md5 -print0 | xargs -0 md5sum >before.md5

# name | arguments | exit status | what stderr says
cases=(
  "missing input|missing.png|1|missing.png: no such file"
  "a folder as input|folder|1|folder: is a folder, not a picture"
  "empty file|empty.png|1|empty.png: is empty"
  "not a picture|text.png|1|text.png: is not a picture in a format libvips reads here"
  "truncated PNG|cut.png|1|cut.png: is truncated: the file ends before the picture does"
  "truncated JPEG|cut.jpg|1|cut.jpg: is truncated: the file ends before the picture does"
  "truncated WebP|cut.webp|1|cut.webp: is truncated: the file ends before the picture does"
  "five planes|five.tif|1|five.tif: has 5 planes; the plug-in renders 1 to 4 (gray, gray and alpha, RGB, RGBA)"
  "too large for 32 bits|huge.ppm|1|huge.ppm: is 20000 x 15000 pixels (300.0 megapixels) with 3 planes: too large for the 32-bit plug-in, which takes at most 268 megapixels at 3 planes"
  "unwritable extension|-o wet.bmp rgb.png|2|cannot write wet.bmp: it writes .png, .jpg, .jpeg, .jpe, .jfif, .tif, .tiff and .webp, chosen by the output's extension"
  "no extension|-o wet rgb.png|2|cannot write wet: it writes .png, .jpg"
  "no folder for -o|-o nowhere/wet.png rgb.png|2|cannot write nowhere/wet.png: no folder nowhere"
  "output is a folder|-o folder rgb.png|2|cannot write folder: it is a folder (-o names a file; for results in a folder give --out-dir folder)"
  "--out-dir missing|--out-dir nowhere rgb.png|2|--out-dir nowhere: no such folder"
  "--out-dir naming a file|--out-dir rgb.png rgb.png|2|--out-dir rgb.png: is a file, not a folder"
  "--out-dir without its folder|--out-dir --amount 5 rgb.png|2|--out-dir takes a folder"
  "-o without its name|-o --size 5 rgb.png|2|-o takes the output file's name"
  "-o named by an extension alone|-o sub/.png rgb.png|2|cannot write sub/.png: .png is an extension with no name before it"
  "-o given twice|-o a.png -o b.png rgb.png|2|-o is given twice"
  "-o with --out-dir|-o a.png --out-dir folder rgb.png|2|give -o for one input or --out-dir for any number, not both"
  "--about with more|--about rgb.png|2|--about takes nothing else"
  "-o for two inputs|-o wet.png rgb.png photo.jpg|2|-o names the result of one input; for 2 inputs give --out-dir DIR"
  # Each value at its top is taken: what refuses these lines is the output's extension.
  "amount 100 taken|--amount 100 -o wet.bmp rgb.png|2|cannot write wet.bmp: it writes"
  "size 100 taken|--size 100 -o wet.bmp rgb.png|2|cannot write wet.bmp: it writes"
  "quality 100 taken|--quality 100 -o wet.bmp rgb.png|2|cannot write wet.bmp: it writes"
  "pattern 1000000000 taken|--pattern 1000000000 -o wet.bmp rgb.png|2|cannot write wet.bmp: it writes"
  "64 servers taken|--jobs 64 -o wet.bmp rgb.png|2|cannot write wet.bmp: it writes"
  "amount 0 (renders nothing)|--amount 0 rgb.png|2|--amount takes a whole number from 1 to 100"
  "amount 101|--amount 101 rgb.png|2|--amount takes a whole number from 1 to 100"
  "amount=0 as --amount 0|--amount=0 rgb.png|2|--amount takes a whole number from 1 to 100"
  "amount -5|--amount -5 rgb.png|2|--amount takes a whole number from 1 to 100"
  "size 65556 (20 in 16 bits)|--size 65556 rgb.png|2|--size takes a whole number from 1 to 100"
  "size in letters|--size abc rgb.png|2|--size takes a whole number from 1 to 100"
  "amount without its number|rgb.png --amount|2|--amount takes a whole number from 1 to 100"
  "quality 0|--quality 0 -o wet.jpg rgb.png|2|--quality takes a whole number from 1 to 100"
  "quality for a PNG|--quality 50 -o wet.png rgb.png|2|--quality applies to JPEG and lossy WebP results; wet.png is PNG"
  "quality for a lossless WebP|--quality 50 --lossless -o wet.webp rgb.png|2|--quality applies to JPEG and lossy WebP results; wet.webp is lossless WebP"
  "quality for none of a batch|--quality 50 --out-dir folder rgb.png five.tif|2|--quality applies to JPEG and lossy WebP results; none of the 2 results is one"
  "lossless for a JPEG|--lossless -o wet.jpg rgb.png|2|--lossless applies to WebP results; wet.jpg is JPEG"
  "values with --interactive|--interactive --size 5 rgb.png|2|give no --amount or --size with it"
  "pattern 0|--pattern 0 rgb.png|2|--pattern takes a whole number from 1 to 1000000000, or each"
  "pattern past the largest|--pattern 1000000001 rgb.png|2|--pattern takes a whole number from 1 to 1000000000, or each"
  "pattern in words|--pattern every rgb.png|2|--pattern takes a whole number from 1 to 1000000000, or each"
  "no servers|--jobs 0 rgb.png photo.jpg|2|--jobs takes a whole number from 1 to 64"
  "servers past the most|--jobs 65 rgb.png photo.jpg|2|--jobs takes a whole number from 1 to 64"
  "several servers with --interactive|--interactive --jobs 2 rgb.png photo.jpg|2|give no --jobs above 1 with it"
  "unknown option|--wet rgb.png|2|unknown option --wet"
  "an input given twice|rgb.png rgb.png|2|rgb.png is given twice"
  "one file by two names|./rgb.png rgb.png|2|rgb.png and ./rgb.png are the same file"
  "a hard link to an input|rgb.png hardlink.png|2|hardlink.png and rgb.png are the same file"
  "-o onto the input|-o rgb.png rgb.png|2|cannot write rgb.png: it is the input rgb.png, and an input is never overwritten"
  "-o onto the input by another name|-o sub/../rgb.png rgb.png|2|cannot write sub/../rgb.png: it is the input rgb.png"
  "-o onto a hard link of the input|-o hardlink.png rgb.png|2|cannot write hardlink.png: it is the input rgb.png"
  "-o onto a symbolic link to the input|-o symlink.png rgb.png|2|cannot write symlink.png: it is the input rgb.png"
  "a named pipe as input|fifo.png|1|fifo.png: is a named pipe (FIFO), not a picture"
  "a device as input|/dev/null|1|/dev/null: is a character device, not a picture"
  "a socket as input|socket.png|1|socket.png: is a socket, not a picture"
  "-o onto a named pipe|-o fifo.png rgb.png|2|cannot write fifo.png: it is a named pipe (FIFO); a result replaces only a regular file"
  "-o onto a folder|-o folder.png rgb.png|2|cannot write folder.png: it is a folder"
  "-o onto a link that leads nowhere|-o dangling.png rgb.png|2|cannot write dangling.png: it is a symbolic link to nowhere/wet.png, which is not there"
  "a link that leads nowhere as input|dangling.png|1|dangling.png: is a symbolic link to nowhere/wet.png, which is not there"
  "a result's name too long|-o $long rgb.png|2|cannot write $long: its name is $((longest + 1)) bytes long, and the file system there takes at most $longest"
  "a default result's name too long|$grows.png|1|/$grows-rain.png: its name is $((longest + 1)) bytes long"
  "a list that is not there|--files-from missing.list|2|--files-from missing.list: cannot be read: No such file or directory"
  "a folder for a list|--files-from folder|2|--files-from folder: cannot be read: Is a directory"
  "--files-from given twice|--files-from two.list --files-from two.list|2|--files-from is given twice"
  "--files-from without its list|--files-from --null|2|--files-from takes a file that lists the inputs"
  "--null without a list|--null rgb.png|2|--null says how the list of --files-from is separated"
  "-o for a list of two|-o wet.png --files-from two.list|2|-o names the result of one input; for 2 inputs give --out-dir DIR"
  "-o for a list and an argument|-o wet.png --files-from two.list photo.webp|2|-o names the result of one input; for 3 inputs"
  "a suffix with a folder in it|--suffix sub/x rgb.png|2|--suffix takes what a result's name adds to its input's"
  "--suffix with -o|--suffix -wet -o wet.png rgb.png|2|--suffix names results in a folder; -o names the one result itself"
  "no suffix onto the input|--suffix= --out-dir . rgb.png|2|cannot write ./rgb.png: it is the input rgb.png, and an input is never overwritten (--suffix '' keeps its name: give another --out-dir)"
  "no suffix onto the input from its folder|--suffix= --out-dir sub sub/rgb.png|2|cannot write sub/rgb.png: it is the input sub/rgb.png"
  "a format it does not write|--format bmp rgb.png|2|--format takes an extension the command writes: .png, .jpg, .jpeg, .jpe, .jfif, .tif, .tiff and .webp"
  "a format with two dots|--format .tar.png rgb.png|2|--format takes an extension the command writes"
  "--format with -o|--format png -o wet.png rgb.png|2|-o OUT's extension picks the format; --format is for -o - and results in a folder"
  "standard output without a format|-o - rgb.png|2|-o - writes the result to standard output: say its format with --format"
  "standard input among other inputs|--out-dir folder - rgb.png|2|- (standard input) is the one input when given"
  "standard input with a list|--out-dir folder --files-from two.list -|2|- (standard input) is the one input when given"
  "standard input with no -o|-|2|the picture on standard input has no name to name its result by: give -o OUT"
  "--recursive with -o|--recursive -o wet.png sub|2|--recursive keeps the inputs' folders under the results' folder; give --out-dir DIR, not -o"
  "--recursive with a name that leads up|--recursive --out-dir folder sub/../rgb.png|2|--recursive keeps an input's folders under the results' folder, and sub/../rgb.png leads up out of them (..)"
  "-n taken for a value|--out-dir -n rgb.png|2|--out-dir takes a folder"
)
for c in "${cases[@]}"; do
  IFS='|' read -r name args code message <<<"$c"
  # shellcheck disable=SC2086
  render $args
  [ "$status" = "$code" ] || fail "$name: exit $status, not $code"
  [ "$(wc -l <err)" -eq 1 ] || fail "$name: stderr has $(wc -l <err) lines: $(cat err)"
  grep -qF -- "$message" err || fail "$name: said '$(cat err)'"
  grep -q $'\r\|[A-Z]:\\\\' err && fail "$name: a CR or a Windows path in '$(cat err)'"
  [ ! -s said ] || fail "$name: printed '$(cat said)'"
  [ ! -e "wine was started" ] || fail "$name: Wine was started"
  rm -f "wine was started"
  [ -z "$(leftovers)" ] || fail "$name: left $(leftovers)"
  md5sum -c --quiet before.md5 >/dev/null 2>&1 || fail "$name: a file changed: $(md5sum -c --quiet before.md5 2>&1)"
  extra=$(comm -13 <(cut -c35- before.md5 | sort) <(find . -maxdepth 2 -type f ! -name said ! -name err ! -name before.md5 ! -name wine-spy | sort))
  [ -z "$extra" ] || fail "$name: wrote $extra"
  rm -rf out
done

# A dialog for the person without a display to show it on: a command line
# that cannot be run, refused before anything starts.
# DISPLAY | what stderr says
displays=("|DISPLAY is not set: the dialog needs a display to be shown on"
          ":9999|cannot open the display :9999 to show the dialog")
for d in "${displays[@]}"; do
  IFS='|' read -r display message <<<"$d"
  for args in "--interactive rgb.png" "--about"; do
    # shellcheck disable=SC2086
    DISPLAY=$display render $args
    [ "$status" = 2 ] || fail "$args on '$display': exit $status, not 2"
    [ "$(cat err)" = "$(basename "$frontend"): $message" ] || fail "$args on '$display': said '$(cat err)'"
    [ ! -e "wine was started" ] || fail "$args on '$display': Wine was started"
    rm -f "wine was started"
  done
done

# A name with a control character or bytes that are not UTF-8 is printed
# quoted, as the shell reads it back: its refusal stays one line, and the
# quoted name is the name again. In the summary's list a name with a space
# or a character the shell reads specially is quoted too, so the list
# splits back into its names.
# name (as $'...' in this script) | as printed on its line | as listed
names=(
  "\$'caf\\xc3\\xa9.png'|café.png|café.png"
  "\$'two\\nlines.png'|\$'two\\nlines.png'|\$'two\\nlines.png'"
  "\$'a\\ttab.png'|\$'a\\ttab.png'|\$'a\\ttab.png'"
  "\$'red\\e[31m.png'|\$'red\\E[31m.png'|\$'red\\E[31m.png'"
  "\$'\\xff\\xfe.png'|\$'\\xFF\\xFE.png'|\$'\\xFF\\xFE.png'"
  "\$'it\\'s\\n.png'|\$'it\\'s\\n.png'|\$'it\\'s\\n.png'"
  "\$'back\\\\slash\\r.png'|\$'back\\\\slash\\r.png'|\$'back\\\\slash\\r.png'"
  "\$'my photo.png'|my photo.png|'my photo.png'"
  "\$'it\\'s.png'|it's.png|\$'it\\'s.png'"
  "\$'*.png'|*.png|'*.png'"
  "\$'a \"b\" \\\\ \$c.png'|a \"b\" \\ \$c.png|'a \"b\" \\ \$c.png'"
)
for n in "${names[@]}"; do
  IFS='|' read -r written shown listed <<<"$n"
  name=$(eval "printf '%s' $written")
  render "$name"
  [ "$status" = 1 ] || fail "$shown: exit $status, not 1"
  [ "$(cat err)" = "$(basename "$frontend"): $shown: no such file" ] || fail "$shown: said '$(cat err)'"
  render missing.png "$name"
  [ "$(wc -l <err)" = 2 ] || fail "$shown in a batch: stderr has $(wc -l <err) lines: $(cat err)"
  [ "$(cat said)" = "0 of 2 pictures written; 2 failed: missing.png $listed" ] || fail "$shown: summary '$(cat said)'"
  [ "$(eval "printf '%s\\n' missing.png $listed")" = "missing.png"$'\n'"$name" ] ||
    fail "$listed: the shell does not read the list back as its names"
done

# A batch of refused pictures says each one, then the summary, and starts
# nothing; a named pipe among them is refused like the others.
render missing.png cut.jpg fifo.png text.png
[ "$status" = 1 ] || fail "batch of refusals: exit $status"
[ "$(cut -d' ' -f2 err | tr '\n' ' ')" = "[1/4] [2/4] [3/4] [4/4] " ] || fail "batch of refusals: said '$(cat err)'"
[ "$(cat said)" = "0 of 4 pictures written; 4 failed: missing.png cut.jpg fifo.png text.png" ] ||
  fail "batch of refusals: summary '$(cat said)'"
[ ! -e "wine was started" ] || fail "batch of refusals: Wine was started"

finish
