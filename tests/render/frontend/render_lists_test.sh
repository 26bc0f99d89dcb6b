#!/usr/bin/env bash
# Inputs from lists and folders, and the results' names and places, as a
# data set is made: --files-from (names a line, or NUL-separated with
# --null, from a file or standard input), --recursive (folders walked for
# pictures, the results keeping the inputs' folders), --suffix, --format,
# and --no-clobber keeping what is there already, also a result that
# another command puts in place while this one renders the picture.
source "$(dirname "$0")/lib.sh"

# The file names a data set may hold: a space, a newline, bytes that are not
# UTF-8, a leading dash and space, a shell pattern.
odd=("my photo.png" $'new\nline.png' $'caf\xe9.png' "-dash.png" " lead.png" "*.png")
for i in "${!odd[@]}"; do picture make "${odd[$i]}" $((40 + i)) 30; done
picture make plain.png 48 32
# What a name's result is: the same file rendered by its name on the command line.
mkdir byname
render --out-dir byname -- "${odd[@]}" plain.png || fail "by name: exit $status ($(cat err))"

# Whether `said` names exactly these inputs, in this order ([k/N] NAME -> ...).
said_inputs() {
  [ "$(grep -v ' pictures written' said | sed -E 's/^\[[0-9]+\/[0-9]+\] //; s/ -> .*//')" = "$1" ]
}
# The odd names as the lines print them.
shown=("my photo.png" "\$'new\\nline.png'" "\$'caf\\xE9.png'" "-dash.png" " lead.png" "*.png")
odd+=(plain.png) shown+=(plain.png)

# how the list is made | --files-from's options | the names it gives, in
# order, by their place in `odd`
printf '%s\n' "${odd[0]}" "${odd[4]}" "${odd[2]}" "${odd[3]}" "${odd[5]}" >lines.list
printf '%s\0' "${odd[1]}" "${odd[0]}" "${odd[3]}" >nul.list
printf '\n%s\n\n%s' "${odd[6]}" "${odd[5]}" >blank.list
lists=(
  "a line each, odd bytes and spaces kept|--files-from lines.list|0 4 2 3 5"
  "NUL-separated, a newline in a name|--files-from nul.list --null|1 0 3"
  "from standard input|--files-from - <lines.list|0 4 2 3 5"
  "NUL-separated from standard input|--null --files-from - <nul.list|1 0 3"
  "blank lines passed over, no newline at the end|--files-from blank.list|6 5"
  "arguments first, then the list|--files-from blank.list -- -dash.png|3 6 5"
)
for c in "${lists[@]}"; do
  IFS='|' read -r name options places <<<"$c"
  rm -rf listed && mkdir listed
  eval "render --out-dir listed $options"
  [ "$status" = 0 ] || fail "$name: exit $status ($(cat err))"
  said_inputs "$(for k in $places; do echo "${shown[$k]}"; done)" || fail "$name: rendered '$(cat said)'"
  for k in $places; do
    result="${odd[$k]%.png}-rain.png"
    cmp -s "byname/$result" "listed/$result" || fail "$name: ${shown[$k]} did not give the result it gives by name"
  done
  written=(listed/*)
  [ ${#written[@]} = "$(wc -w <<<"$places")" ] || fail "$name: wrote ${#written[@]} files"
done
# A list that names nothing renders nothing, the bundled sample neither.
: >empty.list
render --out-dir listed --files-from empty.list
[ "$status" = 0 ] || fail "an empty list: exit $status"
[ "$(cat err)" = "$(basename "$frontend"): nothing to render: no picture is named or found" ] ||
  fail "an empty list: said '$(cat err)'"
[ ! -e out ] || fail "an empty list: the sample was rendered"

# A tree: pictures by extension in any case, beside files that are not
# pictures (notes, a table of labels), a link to a picture outside it, a
# link to a folder (not followed), and the results' own folder inside it.
mkdir -p photos/sub/deeper photos/wet
picture make photos/a.png 40 30
convert plain.png -quality 90 photos/sub/b.jpg
picture make photos/sub/deeper/c.TIF 30 20
echo "not a picture" >photos/notes.txt
printf 'a.png,rain\n' >photos/labels.csv
ln -s ../plain.png photos/linked.png
ln -s sub photos/to-sub
tree_inputs="photos/a.png
photos/linked.png
photos/sub/b.jpg
photos/sub/deeper/c.TIF"
tree_results="photos/a-rain.png photos/linked-rain.png photos/sub/b-rain.jpg photos/sub/deeper/c-rain.TIF"
# how | arguments | the results' folder | the results below it
walks=(
  "a folder walked|--recursive photos|walked|$tree_results"
  "the same pictures listed|--recursive --files-from tree.list|listed-tree|$tree_results"
  "from inside the folder, no suffix|--recursive --suffix= .|../pairs|$(sed 's/-rain//g; s/photos\///g' <<<"$tree_results")"
  "into a folder of the tree itself|--recursive photos|photos/wet|$tree_results"
  "as PNG|--recursive --format png photos/sub|png|photos/sub/b-rain.png photos/sub/deeper/c-rain.png"
)
find photos \( -type f -o -type l \) \( -iname '*.png' -o -iname '*.jpg' -o -iname '*.tif' \) >tree.list
for c in "${walks[@]}"; do
  IFS='|' read -r name arguments folder results <<<"$c"
  here=.
  [[ $name != *inside* ]] || here=photos
  mkdir -p "$here/$folder"
  # shellcheck disable=SC2086
  (cd "$here" && exec "$frontend" --out-dir "$folder" $arguments >"$work/said" 2>"$work/err")
  status=$?
  [ "$status" = 0 ] || fail "$name: exit $status ($(cat err))"
  [ "$(cd "$here/$folder" && find . -type f | sed 's/^\.\///' | sort)" = "$(tr ' ' '\n' <<<"$results" | sort)" ] ||
    fail "$name: wrote $(cd "$here/$folder" && find . -type f | tr '\n' ' ')"
  [[ $name != "a folder walked" ]] || said_inputs "$tree_inputs" || fail "$name: rendered '$(cat said)'"
  [[ $name != *listed* ]] || diff -r walked "$folder" >/dev/null || fail "$name: other results than the walk's"
done
cmp -s walked/photos/linked-rain.png byname/plain-rain.png || fail "a link in the tree: not its picture's result"
cmp -s pairs/sub/b.jpg walked/photos/sub/b-rain.jpg || fail "no suffix: another picture than with one"
# Walked again with the results inside: they are never taken for inputs.
render --recursive -n --out-dir photos/wet photos
[ "$(tail -1 said)" = "0 of 4 pictures written; 4 kept, there already" ] || fail "walked again: said '$(cat said)'"
# Without --recursive a folder is refused, as any input that is no picture.
render --out-dir walked photos
[ "$status" = 1 ] && grep -qF "photos: is a folder, not a picture" err || fail "a folder without --recursive: said '$(cat err)'"
# A folder with no picture in it renders nothing.
mkdir nothing && echo text >nothing/readme.txt
render --recursive --out-dir walked nothing
[ "$status" = 0 ] && grep -qF "nothing to render" err || fail "a folder without pictures: exit $status, said '$(cat err)'"

# A result's folders below --out-dir are made only when its result is put
# in place: a picture that fails leaves none behind, but for folders that
# were there before or hold other files.
mkdir -p failing mixed noisy nothing/deeper twice
cp plain.png twice/x.png
convert plain.png twice/x.jpg
echo text >nothing/deeper/readme.txt
damaged_png plain.png failing/broken.png
echo "not a picture" >failing/text.png
cp plain.png mixed/good.png
damaged_png plain.png mixed/broken.png
picture noise noisy/n.png 600 400 3 1
# how | arguments | what the results' folder holds before (NAME.txt a
# file, else a folder) | exit status | what it holds after
kept_folders=(
  "an input that is not there|--recursive gone/deeper/x.png||1|"
  "a folder with no picture|--recursive nothing||0|"
  "pictures that fail before and after Wine|--recursive failing||1|"
  "their folder there before|--recursive failing|failing|1|failing"
  "their folder holding another file|--recursive failing|failing failing/notes.txt|1|failing failing/notes.txt"
  "beside a picture that renders|--recursive mixed||1|mixed mixed/good-rain.png"
  "a result that cannot be written|--recursive noisy||1|"
  "two results of one name|--recursive --format png twice||1|"
)
for c in "${kept_folders[@]}"; do
  IFS='|' read -r name arguments before want_status after <<<"$c"
  rm -rf kept && mkdir kept
  for entry in $before; do
    if [[ $entry == *.txt ]]; then echo other >"kept/$entry"; else mkdir -p "kept/$entry"; fi
  done
  # A write that fails: no file may grow past 256 kB (the signal of that
  # ignored, so the command meets the system's words), with the stand-in
  # server, so that no file of Wine's is held to the limit.
  writing=
  [[ $name != *"cannot be written"* ]] || writing=limited
  # shellcheck disable=SC2086
  (if [ -n "$writing" ]; then use_fake_server && trap "" XFSZ && ulimit -f 256; fi
   exec "$frontend" --out-dir kept $arguments >said 2>err)
  status=$?
  [ "$status" = "$want_status" ] || fail "$name: exit $status ($(cat err))"
  [ -z "$writing" ] || grep -qF "File too large" err || fail "$name: no write failed ($(cat err))"
  [[ $name != "two results of one name" ]] || [ "$(grep -c "also the result of" err)" = 2 ] ||
    fail "$name: said '$(cat err)'"
  got=$(cd kept && find . -mindepth 1 | sed 's/^\.\///' | LC_ALL=C sort | paste -sd' ' -)
  [ "$got" = "$(tr ' ' '\n' <<<"$after" | grep . | LC_ALL=C sort | paste -sd' ' -)" ] ||
    fail "$name: the results' folder holds [$got], want [$after]"
done

# --suffix and --format name the results: suffix | format | the result of plain.png
names=(
  "-wet||plain-wet.png"
  "_rainy.v2||plain_rainy.v2.png"
  "|jpg|plain.jpg"
  "-rain|.webp|plain-rain.webp"
  "-rain|TIF|plain-rain.TIF"
)
for c in "${names[@]}"; do
  IFS='|' read -r suffix format result <<<"$c"
  rm -rf named && mkdir named
  render --out-dir named --suffix "$suffix" ${format:+--format "$format"} plain.png
  [ "$status" = 0 ] || fail "--suffix '$suffix' --format '$format': exit $status ($(cat err))"
  [ "$(ls named)" = "$result" ] || fail "--suffix '$suffix' --format '$format': wrote $(ls named), not $result"
done
vipsheader -f vips-loader named/plain-rain.TIF | grep -q tiffload || fail "--format TIF: not a TIFF"

# --no-clobber: what is there stays as it is (a file, a link and the file it
# leads to), the rest is written, and the summary counts what was kept.
rm -rf resumed && mkdir resumed
echo "kept" >resumed/plain-rain.png
echo "the link's file" >elsewhere.png
ln -s ../elsewhere.png "resumed/my photo-rain.png"
render -n --out-dir resumed plain.png "my photo.png" " lead.png"
[ "$status" = 0 ] || fail "-n: exit $status ($(cat err))"
[ "$(cat resumed/plain-rain.png)" = kept ] || fail "-n: a file there was replaced"
[ -L "resumed/my photo-rain.png" ] && [ "$(cat elsewhere.png)" = "the link's file" ] || fail "-n: a link there was written through"
cmp -s "resumed/ lead-rain.png" "byname/ lead-rain.png" || fail "-n: the picture not there was not written"
[ "$(tail -1 said)" = "1 of 3 pictures written; 2 kept, there already" ] || fail "-n: summary '$(tail -1 said)'"
# One picture alone says that its result was kept; all kept, Wine never starts.
OMBREL_WINE_RUN=/bin/false render --no-clobber -o resumed/plain-rain.png plain.png
[ "$status" = 0 ] || fail "-n alone: exit $status ($(cat err))"
[ "$(cat said)" = "plain.png -> resumed/plain-rain.png: kept, there already" ] || fail "-n alone: said '$(cat said)'"
# A result that another command puts in place while the picture renders is
# kept too, never replaced.
rm -f release err  # what this case waits for is in its own trace only
(export OMBREL_TRACE=1 OMBREL_TRACE_HOLD="writing 1" OMBREL_TRACE_HOLD_RELEASE=$work/release
 exec "$frontend" -n --out-dir resumed "*.png" >said 2>err) &
pid=$!
for _ in $(seq 500); do grep -q "writing 1" err && break; sleep 0.02; done
echo "the other command's" >"resumed/*-rain.png"
touch release
wait "$pid"
status=$?
[ "$status" = 0 ] || fail "-n, put in place meanwhile: exit $status ($(grep -v trace err))"
[ "$(cat "resumed/*-rain.png")" = "the other command's" ] || fail "-n, put in place meanwhile: it was replaced"
[ "$(cat said)" = "*.png -> resumed/*-rain.png: kept, there already" ] || fail "-n, put in place meanwhile: said '$(cat said)'"

[ -z "$(leftovers)" ] || fail "left $(leftovers)"
finish
