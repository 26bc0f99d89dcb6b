#!/usr/bin/env bash
# run.sh reached through a link from another folder (ln -s .../run.sh
# ~/bin/ombrel), on a stand-in checkout whose build step only records what
# it is asked: it finds its own checkout, not the link's folder nor the
# current one; it says that it brings the build up to date, unless --quiet
# or -q asks for nothing but failures; and the front end it runs is named
# as the command was run, so its messages begin with that name.
#   run_link_test.sh RUN_SH
set -uo pipefail
work=$(mktemp -d "${TMPDIR:-/tmp}/ombrel-run-link.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

root=$work/checkout
mkdir -p "$root/scripts" "$work/bin" "$work/elsewhere"
cp "$1" "$root/run.sh"
cat >"$root/scripts/build-step.sh" <<'STEP'
ombrel_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
ombrel_build_dir=build ombrel_native_build_dir=build-native
ombrel_absolute() { echo "$ombrel_root/$1"; }
ombrel_setup() { :; }
ombrel_build() { echo "build $*" >>"$ombrel_root/builds"; }
ombrel_unless_unchanged() { while [ "$1" != -- ]; do shift; done; shift; "$@"; }
STEP
# The front end: says the name it was run by and its arguments.
mkdir -p "$root/build-native/render/frontend"
printf '#include <stdio.h>\nint main(int c, char** v) { printf("%%s", v[0]); for (int i = 1; i < c; ++i) printf(" %%s", v[i]); puts(""); }\n' >"$work/said.c"
cc -o "$root/build-native/render/frontend/ombrel_frontend" "$work/said.c" || { echo "FAIL: no C compiler"; exit 1; }
ln -s "$root/run.sh" "$work/bin/ombrel"

cd "$work/elsewhere"
# command line | what the front end is given | what run.sh says on stderr
cases=(
  "photo.jpg|ombrel photo.jpg|ombrel: bringing the build up to date (the first build takes a few minutes)"
  "--quiet photo.jpg|ombrel --quiet photo.jpg|"
  "-q photo.jpg|ombrel -q photo.jpg|"
  "-- -q|ombrel -- -q|ombrel: bringing the build up to date (the first build takes a few minutes)"
)
for c in "${cases[@]}"; do
  IFS='|' read -r args want says <<<"$c"
  rm -f "$root/builds"
  read -ra list <<<"$args"
  "$work/bin/ombrel" "${list[@]}" >said 2>err || fail "ombrel $args: exit $? ($(cat err))"
  [ "$(cat said)" = "$want" ] || fail "ombrel $args: the front end was run as '$(cat said)', not '$want'"
  [ "$(cat err)" = "$says" ] || fail "ombrel $args: said '$(cat err)', not '$says'"
  [ "$(grep -c '^build' "$root/builds" 2>/dev/null)" = 2 ] || fail "ombrel $args: the checkout's two builds were not asked for"
done
"$root/run.sh" --version >said 2>/dev/null
[ "$(cat said)" = "run.sh --version" ] || fail "run.sh by its own name: run as '$(cat said)'"

[ "$failures" -eq 0 ] && echo "run_link_test: all cases pass"
exit $((failures > 0))
