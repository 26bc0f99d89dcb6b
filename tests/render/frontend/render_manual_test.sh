#!/usr/bin/env bash
# The texts made from the options' table, held to the parser that reads the
# same table: every option the manual page, --help and the completion offer
# is one the command takes, with the range they state, and no other; the
# manual page renders cleanly; the completion completes values as each
# option takes them; --version says the version the build declares.
#   render_manual_test.sh FRONTEND PICTURE_TOOL SAMPLE MAN_PAGE COMPLETION VERSION_HEADER
source "$(dirname "$0")/lib.sh"
man_page=$1 completion=$2 version_header=$3

# Each option of the manual page, one line for each of its forms:
# FORM<TAB>PLACEHOLDER<TAB>TEXT (the forms' line after .TP is in roff's fonts,
# \fB\-o\fR \fIOUT\fR, the text the line after it).
man_entries() {
  awk '/^\.TP/ { getline forms; getline text; print forms "\t" text }' "$man_page" | sed 's/\\-/-/g' |
    while IFS=$'\t' read -r forms text; do
      placeholder=$(grep -o '\\fI[^\\]*\\fR' <<<"$forms" | sed 's/\\fI//; s/\\fR//')
      sed 's/\\fI[^\\]*\\fR//g; s/\\fB//g; s/\\fR//g; s/ *$//; s/, /\n/g' <<<"$forms" |
        while read -r form; do printf '%s\t%s\t%s\n' "$form" "$placeholder" "$text"; done
    done
}
options_of_help() {
  render --help
  grep -E '^  -' said | sed -E 's/^  //; s/  .*//; s/ [A-Z]+$//; s/, /\n/g' | LC_ALL=C sort
}
# complete WORD... : what the completion offers when the cursor ends the last
# word, sorted, one per line, in the folder "completing".
complete_words() {
  (
    cd "$work/completing" || exit
    source "$completion"
    COMP_WORDS=(ombrel "$@")
    COMP_CWORD=$#
    _ombrel
    printf '%s\n' "${COMPREPLY[@]}" | grep . | LC_ALL=C sort
  )
}

# The manual page renders without a warning, as man and lintian read it.
groff -man -Tutf8 -ww -z "$man_page" 2>groff.err || fail "groff cannot render $man_page"
[ ! -s groff.err ] || fail "groff warns of $man_page: $(head -3 groff.err)"
grep -q '^\.SH OPTIONS' "$man_page" || fail "$man_page has no OPTIONS section"

man_entries >man.entries
cut -f1 man.entries | LC_ALL=C sort >man.options
options_of_help >help.options
mkdir completing
complete_words - >completed.options
[ "$(wc -l <man.options)" -ge 8 ] || fail "the manual page lists only [$(paste -sd' ' man.options)]"
cmp -s man.options help.options ||
  fail "the manual page lists [$(paste -sd' ' man.options)], --help [$(paste -sd' ' help.options)]"
cmp -s man.options completed.options ||
  fail "the manual page lists [$(paste -sd' ' man.options)], the completion offers [$(paste -sd' ' completed.options)]"

# Each option the manual names is taken, with its range as the manual says
# it: the ends of the range pass, one past either is refused in those words.
# A missing input then fails the command (status 1) before Wine starts; a
# JPEG, whose result every encoding option applies to but --lossless.
while IFS=$'\t' read -r form placeholder text; do
  case $form in --help | -h | --version | --) continue ;; esac
  if [ -z "$placeholder" ]; then
    render "$form" missing.png
    grep -q "unknown option" err && fail "$form, in the manual, is unknown to the command: $(cat err)"
    render "$form=1" missing.png
    [ "$status" = 2 ] && grep -qF -- "$form takes no value" err || fail "$form=1: exit $status ($(cat err))"
  elif [[ $text =~ ([0-9]+)\ to\ ([0-9]+) ]]; then
    least=${BASH_REMATCH[1]} most=${BASH_REMATCH[2]}
    for ok in "$least" "$most"; do
      render "$form" "$ok" missing.jpg
      [ "$status" = 1 ] && grep -qF "missing.jpg" err || fail "$form $ok, in its range: exit $status ($(cat err))"
    done
    for wrong in $((least - 1)) $((most + 1)); do
      render "$form" "$wrong" missing.png
      [ "$status" = 2 ] && grep -qF -- "$form takes a whole number from $least to $most" err ||
        fail "$form $wrong, outside its range: exit $status ($(cat err))"
    done
  else
    render "$form" some-value missing.png
    grep -q "unknown option" err && fail "$form, in the manual, is unknown to the command: $(cat err)"
  fi
done <man.entries
# The hidden option for the build is in no text.
grep -q generate man.options && fail "the manual page lists --generate"

# The completion: option names, each option's values, and inputs after --.
mkdir completing/folder
: >completing/a.png
: >"completing/b c.jpg"
: >completing/-dash.png
cases=(
  # the words before the cursor's (a trailing space begins an empty one) | what is offered
  "--am|--amount"
  "--out|--out-dir"
  "--gen|"
  "--pattern |each"
  "--pattern e|each"
  "--pattern =|each"
  "--pattern = e|each"
  "--format t|tif,tiff"
  "--format = j|jpg,jpeg,jpe,jfif"
  "--amount |"
  "--out-dir |folder"
  "-o |-dash.png,a.png,b c.jpg,folder"
  "|-dash.png,a.png,b c.jpg,folder"
  "-- -|-dash.png"
  "b|b c.jpg"
)
for case in "${cases[@]}"; do
  IFS='|' read -r words want <<<"$case"
  read -ra list <<<"$words"
  [[ $words == *" " || -z $words ]] && list+=("")
  got=$(complete_words "${list[@]}" | paste -sd, -)
  want=$(tr , '\n' <<<"$want" | grep . | LC_ALL=C sort | paste -sd, -)
  [ "$got" = "$want" ] || fail "completing 'ombrel $words': offered [$got], want [$want]"
done

# --format completes every extension the manual says it writes, without its dot.
formats=$(awk -F'\t' '$1 == "--format" { print $3 }' man.entries | grep -o ' \.[a-z]\+' | sed 's/ \.//' | LC_ALL=C sort)
[ "$(wc -l <<<"$formats")" -ge 4 ] || fail "the manual's --format names only [$formats]"
[ "$(complete_words --format "")" = "$formats" ] ||
  fail "completing --format offers [$(complete_words --format "" | paste -sd' ' -)], the manual [$(paste -sd' ' - <<<"$formats")]"

# --version: the command's name and the version the build declares.
declared=$(sed -n 's/^#define OMBREL_VERSION_TEXT "\(.*\)"$/\1/p' "$version_header")
[ -n "$declared" ] || fail "no OMBREL_VERSION_TEXT in $version_header"
render --version
[ "$status" = 0 ] && [ "$(cat said)" = "$(basename "$frontend") $declared" ] ||
  fail "--version: exit $status, said '$(cat said)', want '$(basename "$frontend") $declared'"
grep -q "^\.TH OMBREL 1 .*\"ombrel $declared\"" "$man_page" || fail "the manual page's title gives another version: $(head -1 "$man_page")"

# --help fits an 80-column terminal.
render --help
[ "$(wc -L <said)" -le 79 ] || fail "--help has a line of $(wc -L <said) columns: $(awk 'length > 79' said | head -1)"

finish
