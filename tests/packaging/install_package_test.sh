#!/usr/bin/env bash
# What a user receives: `cmake --install` and the CPack zip both hold exactly
# the DLL the tests ran (stripped) and the install note, and nothing else.
# install_package_test.sh CMAKE CPACK BUILD_DIR DLL NOTE OBJDUMP
set -uo pipefail
cmake=$1 cpack=$2 build=$3 dll=$4 note=$5 objdump=$6
work=$(mktemp -d "${TMPDIR:-/tmp}/ombrel-package.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# FOLDER holds exactly Ombrel.dll, the built DLL, and INSTALL.txt, the note.
check_contents() {
  local what=$1 folder=$2
  local listed
  listed=$(cd "$folder" && find . -mindepth 1 | sed 's|^\./||' | LC_ALL=C sort | tr '\n' ' ')
  [ "$listed" = "INSTALL.txt Ombrel.dll " ] || fail "$what holds [$listed], want [INSTALL.txt Ombrel.dll ]"
  cmp -s "$folder/Ombrel.dll" "$dll" || fail "$what: Ombrel.dll differs from $dll"
  # The note's text, with Windows line ends on every line.
  tr -d '\r' <"$folder/INSTALL.txt" | cmp -s - "$note" || fail "$what: INSTALL.txt is not the text of $note"
  [ "$(grep -c $'\r$' "$folder/INSTALL.txt")" -eq "$(wc -l <"$note")" ] ||
    fail "$what: INSTALL.txt does not end every line with CR LF"
}

# The file shipped carries no symbols and no debugging sections.
"$objdump" -h "$dll" | grep -q '\.debug' && fail "$dll has debugging sections"
"$objdump" -t "$dll" | grep -q '^\[' && fail "$dll has a symbol table"

if "$cmake" --install "$build" --prefix "$work/prefix" >"$work/install.log" 2>&1; then
  check_contents "the install" "$work/prefix"
else
  fail "cmake --install: $(cat "$work/install.log")"
fi

# The package is made in a folder of its own, not in the build tree.
if (cd "$work" && "$cpack" --config "$build/CPackConfig.cmake" -B "$work/package") >"$work/cpack.log" 2>&1; then
  zips=("$work"/package/*.zip)
  if [ ${#zips[@]} -ne 1 ] || [ ! -f "${zips[0]}" ]; then
    fail "cpack made [${zips[*]##*/}], want one zip"
  else
    mkdir "$work/unzipped"
    (cd "$work/unzipped" && "$cmake" -E tar xf "${zips[0]}") || fail "cannot unpack ${zips[0]}"
    check_contents "${zips[0]##*/}" "$work/unzipped"
  fi
else
  fail "cpack: $(cat "$work/cpack.log")"
fi

[ "$failures" -eq 0 ] && echo "install and package: Ombrel.dll and INSTALL.txt, nothing else"
exit $((failures > 0))
