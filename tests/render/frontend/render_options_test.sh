#!/usr/bin/env bash
# The command line as a user writes it, through the real server and plug-in:
# --name=value, -- before an input that starts with a dash, --help; and what
# a result carries of its input that is neither pixels nor profile: CMYK
# rendered as RGB, the resolution, and file permissions as the umask says.
source "$(dirname "$0")/lib.sh"

picture make rgb.png 64 48
cp rgb.png ./-dash.png

# --amount=70 is --amount 70; after -- a name that starts with a dash is an input.
render --amount=70 --size=35 -o eq.png -- -dash.png || fail "--amount=70 --size=35 -- -dash.png: exit $status ($(cat err))"
said_written "-dash.png -> eq.png: 64 x 48; amount 70, size 35" || fail "--name=value: said '$(cat said)'"
render --amount 70 --size 35 -o spaced.png rgb.png || fail "--amount 70 --size 35: exit $status ($(cat err))"
identical eq.png spaced.png || fail "--amount=70 --size=35 drew another picture than --amount 70 --size 35"
# A value given twice: the last one counts, as in most commands (an alias
# with --amount 10 can be given --amount 70).
render --amount 10 --amount 70 --size 35 -o last.png rgb.png || fail "--amount twice: exit $status ($(cat err))"
said_written "rgb.png -> last.png: 64 x 48; amount 70, size 35" || fail "--amount twice: said '$(cat said)'"
identical last.png spaced.png || fail "--amount 10 --amount 70 drew another picture than --amount 70"

# --help: every option with the range and default the plug-in declares, exit 0.
render --help || fail "--help: exit $status"
# An option's text wraps onto lines indented under its first: one line each.
awk '/^                  / { sub(/^ +/, " "); printf "%s", $0; next } { printf "%s%s", (NR > 1 ? "\n" : ""), $0 } END { print "" }' \
  said >help.options
for option in "-o OUT" "--out-dir DIR" "--amount N" "--size N" "--quality Q" --interactive --about "-h, --help" --version; do
  grep -qF -- "  $option" help.options || fail "--help does not list $option"
done
grep -qE -- "--amount N +drop amount in percent, 1 to 100 \(default: as the dialog shows, 40\)" help.options ||
  fail "--help: the amount's line is '$(grep -F -- --amount help.options)'"
grep -qE -- "--size N +largest drop radius, 1 to 100 \(default: as the dialog shows, 20\)" help.options ||
  fail "--help: the size's line is '$(grep -F -- --size help.options)'"
grep -qE -- "^  -- +ends the options: every argument after it is an input" help.options ||
  fail "--help does not tell what -- does"
tr '\n' ' ' <said | grep -qF "(129 SIGHUP, 130 SIGINT, 131 SIGQUIT, 143 SIGTERM)" ||
  fail "--help does not give the signals' statuses"
[ ! -s err ] || fail "--help wrote to stderr: $(cat err)"
cp said help.txt
render -h && cmp -s said help.txt || fail "-h: exit $status, or another text than --help's"
grep -qE -- "^  -h, --help +prints the options and what they do" help.options || fail "--help does not name -h"

# Names with a newline and a tab: the picture's line stays one line, each
# name quoted as the shell reads it back.
cp rgb.png "$(printf 'new\nline.png')"
render -o "$(printf 'wet\tone.png')" "$(printf 'new\nline.png')" || fail "odd names: exit $status ($(cat err))"
[ "$(wc -l <said)" = 1 ] || fail "odd names: printed $(wc -l <said) lines: $(cat said)"
said_written "\$'new\\nline.png' -> \$'wet\\tone.png': 64 x 48; amount 40, size 20" ||
  fail "odd names: said '$(cat said)'"
[ -f "$(printf 'wet\tone.png')" ] || fail "odd names: the result is not where -o named it"

# CMYK comes out RGB, 3 planes, and the line says how; the resolution is
# carried (300 dpi).
convert rgb.png -colorspace CMYK cmyk.jpg
vips copy rgb.png dpi.png --xres 11.811 --yres 11.811
render -o cmyk-rain.png cmyk.jpg || fail "cmyk.jpg: exit $status ($(cat err))"
said_written "cmyk.jpg -> cmyk-rain.png: 64 x 48; amount 40, size 20" "; converted from CMYK to sRGB with a generic CMYK profile" ||
  fail "cmyk.jpg: said '$(cat said)'"
vipsheader -f interpretation cmyk-rain.png | grep -q sRGB || fail "cmyk.jpg: the result is $(vipsheader -f interpretation cmyk-rain.png)"
render -o dpi-rain.png dpi.png || fail "dpi.png: exit $status ($(cat err))"
[ "$(vipsheader -f xres dpi-rain.png | cut -c1-6)" = 11.811 ] || fail "dpi.png: the result's xres is $(vipsheader -f xres dpi-rain.png)"

# A new result's permissions are those the umask leaves, as for any file the user makes.
for mask in 022 077; do
  (umask $mask && exec "$frontend" -o "mode-$mask.png" rgb.png >said 2>err) || fail "umask $mask: $(cat err)"
  want=$(printf '%o' $((0666 & ~8#$mask)))
  [ "$(stat -c %a "mode-$mask.png")" = "$want" ] || fail "umask $mask: the result has mode $(stat -c %a "mode-$mask.png"), not $want"
done

[ -z "$(leftovers)" ] || fail "left $(leftovers)"
finish
