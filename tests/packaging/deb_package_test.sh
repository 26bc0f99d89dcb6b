#!/usr/bin/env bash
# The render command's Debian package, as scripts/package-deb makes it: it
# prints the package's path last; the package holds exactly the installed
# command's files, each the one the build made (the DLL and the server the
# tests ran, the manual page and completion made from the options' table,
# the page naming the folder the package puts the server in, as a
# `cmake --install --prefix X` names its own); the same checkout gives the same bytes; its control gives the version the
# build declares and the dependencies the program needs; lintian finds no
# error in it.
#   deb_package_test.sh PACKAGE_DEB WINDOWS_BIN MAN_PAGE COMPLETION VERSION_HEADER OUT_DIR
set -uo pipefail
package_deb=$1 windows_bin=$2 man_page=$3 completion=$4 version_header=$5 out=$6
work=$(mktemp -d "${TMPDIR:-/tmp}/ombrel-deb-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

rm -rf "$out"
if ! "$package_deb" "$out" >"$work/said" 2>"$work/err"; then
  fail "package-deb: $(cat "$work/err")"
  exit 1
fi
package=$(tail -1 "$work/said")
version=$(sed -n 's/^#define OMBREL_VERSION_TEXT "\(.*\)"$/\1/p' "$version_header")
arch=$(dpkg --print-architecture)
[ "$package" = "$out/ombrel_${version}_${arch}.deb" ] && [ -f "$package" ] ||
  fail "package-deb's last line is '$package', not $out/ombrel_${version}_${arch}.deb"
[ "$(find "$out" -mindepth 1 | wc -l)" = 1 ] || fail "package-deb left $(ls -A "$out") in $out"

# Exactly these files, owned by root, with these modes.
want="-rwxr-xr-x root/root ./usr/bin/ombrel
-rw-r--r-- root/root ./usr/lib/ombrel/Ombrel.dll
-rw-r--r-- root/root ./usr/lib/ombrel/ombrel_render_server.exe
-rw-r--r-- root/root ./usr/lib/ombrel/wine-env.sh
-rwxr-xr-x root/root ./usr/lib/ombrel/wine-run
-rwxr-xr-x root/root ./usr/lib/ombrel/xvfb-private
-rwxr-xr-x root/root ./usr/lib/ombrel/xvfb-watcher
-rw-r--r-- root/root ./usr/share/bash-completion/completions/ombrel
-rw-r--r-- root/root ./usr/share/doc/ombrel/changelog.gz
-rw-r--r-- root/root ./usr/share/doc/ombrel/copyright
-rw-r--r-- root/root ./usr/share/doc/ombrel/render-command.md.gz
-rw-r--r-- root/root ./usr/share/man/man1/ombrel.1.gz"
got=$(dpkg-deb -c "$package" | awk '$1 !~ /^d/ { print $1, $2, $6 }' | LC_ALL=C sort -k3)
[ "$got" = "$want" ] || fail "the package holds:
$got
want:
$want"

mkdir "$work/x"
dpkg-deb -x "$package" "$work/x"
for file in Ombrel.dll ombrel_render_server.exe; do
  cmp -s "$work/x/usr/lib/ombrel/$file" "$windows_bin/$file" || fail "$file is not the one the build made"
done
# The manual page is the build's, but for the folder its FILES name for the
# server and the DLL: the one this install holds them in, for the package
# (which goes to /usr) as for `cmake --install --prefix X` of the same tree.
native=${OMBREL_NATIVE_BUILD_DIR:?the native tree}
cmake --install "$native" --prefix "$work/elsewhere" >"$work/install.log" 2>&1 ||
  fail "cmake --install --prefix: $(cat "$work/install.log")"
files_folder() { sed -n '/^\.SH FILES/,/^\.SH/p' | grep 'Ombrel\.dll' | sed 's/\\-/-/g; s/: .*//'; }
# how installed | the page | where the installed files are | what the installed system calls that folder
installs=(
  "the package|gunzip -c $work/x/usr/share/man/man1/ombrel.1.gz|$work/x|"
  "cmake --install --prefix|cat $work/elsewhere/share/man/man1/ombrel.1|$work/elsewhere|$work/elsewhere"
)
for c in "${installs[@]}"; do
  IFS='|' read -r how page root seen <<<"$c"
  server=$(find "$root" -name ombrel_render_server.exe)
  [ -n "$server" ] && [ -f "$(dirname "$server")/Ombrel.dll" ] || { fail "$how: no server and DLL in $root"; continue; }
  want=$seen${server#"$root"}
  want=${want%/*}
  named=$($page | files_folder)
  [ "$named" = "$want" ] || fail "$how: the manual page's FILES name '$named', the server and DLL are in $want"
  cmp -s <($page | grep -v 'Ombrel\.dll, its render server') <(grep -v 'Ombrel\.dll, its render server' "$man_page") ||
    fail "$how: the manual page is not $man_page but for its FILES"
done
cmp -s "$work/x/usr/share/bash-completion/completions/ombrel" "$completion" || fail "the completion is not $completion"
file "$work/x/usr/bin/ombrel" | grep -q ', stripped' || fail "usr/bin/ombrel is not stripped: $(file "$work/x/usr/bin/ombrel")"
[ "$("$work/x/usr/bin/ombrel" --version)" = "ombrel $version" ] ||
  fail "the packaged program says '$("$work/x/usr/bin/ombrel" --version)', not 'ombrel $version'"
gunzip -c "$work/x/usr/share/doc/ombrel/changelog.gz" | dpkg-parsechangelog -l- -SVersion >"$work/changelog.version" 2>&1
[ "$(cat "$work/changelog.version")" = "$version" ] || fail "the changelog's version is '$(cat "$work/changelog.version")'"

# The control: the version and architecture, the libraries dpkg-shlibdeps
# finds (libvips, libexif, Exempi, libjpeg, Exiv2 among them) and what the
# program runs.
field() { dpkg-deb -f "$package" "$1"; }
[ "$(field Package) $(field Version) $(field Architecture)" = "ombrel $version $arch" ] ||
  fail "control: $(field Package) $(field Version) $(field Architecture)"
depends=$(field Depends | tr ',' '\n' | sed 's/^ *//; s/ .*//' | LC_ALL=C sort | paste -sd' ' -)
for needed in libvips42 libexif12 libexempi8 libjpeg62-turbo libexiv2-27 libx11-6 libc6 wine wine32 xvfb; do
  [[ " $depends " == *" $needed "* ]] || fail "Depends lacks $needed: $(field Depends)"
done
[ -n "$(field Description)" ] || fail "control: no description"

# The same checkout gives the same package, byte for byte.
"$package_deb" "$work/again" >/dev/null 2>"$work/err" || fail "package-deb again: $(cat "$work/err")"
cmp -s "$package" "$work/again/$(basename "$package")" || fail "a second package of the same checkout differs"

# lintian: no error (its warnings and notes are printed for whoever reads the log).
lintian --fail-on error --display-level '>=warning' "$package" >"$work/lintian" 2>&1
status=$?
grep -v 'running with root privileges' "$work/lintian"
[ "$status" = 0 ] && ! grep -q '^E:' "$work/lintian" || fail "lintian: exit $status"

[ "$failures" -eq 0 ] && echo "deb_package_test: all cases pass"
exit $((failures > 0))
