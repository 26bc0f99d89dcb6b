#!/usr/bin/env bash
# The built DLL is a PE32 for i386, exports exactly the three entry names and
# imports nothing but system DLLs (the runtime is linked in).
set -euo pipefail
objdump=$1 dll=$2
dump=$("$objdump" -p "$dll")
fail() { echo "FAIL: $*" >&2; exit 1; }

grep -q 'file format pei-i386' <<<"$dump" || fail "not a PE32 i386 image"

exports=$(awk '/\[Ordinal\/Name Pointer\] Table/{on=1; next} on && /^[ \t]*\[/{print $NF; next} on && NF==0{on=0}' <<<"$dump" | sort)
expected=$(printf '%s\n' PluginMain _GenericProc@16 _SetupDlgProc@16 | sort)
[ "$exports" = "$expected" ] || fail "exports are [$(echo $exports)], want [$(echo $expected)]"

system_dlls='^(kernel32|user32|msvcrt|advapi32|gdi32|comctl32|ntdll)\.dll$'
imports=$(awk '/DLL Name:/{print tolower($3)}' <<<"$dump")
# The module shows dialogs and allocates memory: an import table without
# these two was not read at all.
for needed in kernel32.dll user32.dll; do
  grep -qx "$needed" <<<"$imports" || fail "no import of $needed found in [$(echo $imports)]"
done
while read -r dll_name; do
  grep -qiE "$system_dlls" <<<"$dll_name" || fail "imports non-system DLL $dll_name"
done <<<"$imports"
echo "module interface: 3 exports, imports: $(awk '/DLL Name:/{printf "%s ", $3}' <<<"$dump")"
