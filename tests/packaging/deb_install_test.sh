#!/usr/bin/env bash
# The package as a user gets it: installed with apt-get (root, on a machine
# the test may change: none where an ombrel package is installed already),
# `ombrel` renders as two users who are not root, at once, each from their
# own folder, into their own state (one with a runtime folder, one
# without), the same bytes as the checkout's command (what ./run.sh runs);
# a render writes nothing under /usr, /etc or the checkout; the purge
# leaves none of the package's files. Skipped (77) where it may not.
#   deb_install_test.sh PACKAGE_DIR FRONTEND SAMPLE SOURCE_DIR
# The checkout's command takes its server and prefix from the tests'
# environment (OMBREL_RENDER_SERVER, OMBREL_RENDER_PREFIX, OMBREL_WINE_RUN).
set -uo pipefail
package_dir=$1 frontend=$2 sample=$3 source=$4
skip() { echo "deb_install_test: skipped: $*"; exit 77; }
[ "$(id -u)" = 0 ] || skip "installing a package needs root"
for tool in apt-get dpkg-query runuser useradd userdel; do
  command -v "$tool" >/dev/null || skip "no $tool here"
done
packages=("$package_dir"/ombrel_*.deb)
[ ${#packages[@]} = 1 ] && [ -f "${packages[0]}" ] || { echo "FAIL: no one package in $package_dir"; exit 1; }
package=${packages[0]}

# One test at a time on this machine (other checkouts' too): they install
# and purge the same package.
locks=/run/lock
[ -d "$locks" ] || locks=/tmp
exec 9>"$locks/ombrel-deb-install-test.lock"
flock 9
[ -z "$(dpkg-query -W -f='${Status}' ombrel 2>/dev/null | grep -v not-installed)" ] ||
  skip "an ombrel package is installed here already; it is left as it is"

work=$(mktemp -d "${TMPDIR:-/tmp}/ombrel-deb-install.XXXXXX")
chmod 755 "$work"
users=()
installed= leftover= made_runtime=
cleanup() {
  [ -n "$installed" ] && DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq ombrel >/dev/null 2>&1
  for user in "${users[@]}"; do
    # The user's Xvfb, its watcher and Wine's server end by themselves a
    # few seconds after the last render; those still there then are killed
    # by their ids.
    for _ in $(seq 100); do
      [ -z "$(pgrep -U "$user")" ] && break
      sleep 0.2
    done
    for pid in $(pgrep -U "$user"); do
      echo "FAIL: process $pid ($(tr '\0' ' ' </proc/"$pid"/cmdline 2>/dev/null)) of $user still runs"
      kill -KILL "$pid" 2>/dev/null
      leftover=1
    done
    userdel -r "$user" >/dev/null 2>&1
  done
  [ -z "$made_runtime" ] || rm -rf "$made_runtime"
  rm -rf "$work"
  [ -z "$leftover" ]
}
trap 'cleanup || exit 1' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

(cd "$(dirname "$package")" &&
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends -o Dpkg::Lock::Timeout=120 \
    "./$(basename "$package")") >"$work/apt.log" 2>&1 || { echo "FAIL: apt-get install: $(cat "$work/apt.log")"; exit 1; }
installed=1
dpkg-query -L ombrel | LC_ALL=C sort >"$work/files"
[ "$(command -v ombrel)" = /usr/bin/ombrel ] || fail "ombrel is not on PATH as /usr/bin/ombrel"
# (A machine whose dpkg leaves manual pages out installs none.)
if command -v man >/dev/null && [ -f /usr/share/man/man1/ombrel.1.gz ]; then
  [ "$(man -w ombrel 2>/dev/null)" = /usr/share/man/man1/ombrel.1.gz ] || fail "man finds no page for ombrel"
fi

# The checkout's result of the same picture, as ./run.sh renders it.
cp "$sample" "$work/photo.png"
"$frontend" -o "$work/reference.png" "$work/photo.png" >/dev/null 2>"$work/reference.err" ||
  fail "the checkout's command: $(cat "$work/reference.err")"

# Two users, each with a picture in their home.
for k in 1 2; do
  user=ombrel-test-$$-$k
  useradd --create-home --home-dir "$work/home-$k" --shell /bin/bash "$user" || { fail "useradd $user"; continue; }
  users+=("$user")
  cp "$sample" "$work/home-$k/photo.png"
  chown "$user:" "$work/home-$k/photo.png"
done
[ ${#users[@]} = 2 ] || exit 1
# The second has a runtime folder, as a login session gives one.
mkdir -m 700 "$work/runtime-2"
chown "${users[1]}:" "$work/runtime-2"
as_user() {
  local k=$1
  shift
  local runtime=()
  [ "$k" = 2 ] && runtime=(XDG_RUNTIME_DIR="$work/runtime-2")
  runuser -u "${users[k - 1]}" -- env -i HOME="$work/home-$k" PATH=/usr/bin:/bin LANG=C.UTF-8 "${runtime[@]}" \
    bash -c 'cd && exec "$@"' bash "$@"
}

# The checkout's files by name (its build trees aside): a render would add
# some, and someone editing the checkout meanwhile adds none.
checkout_files() { find "$source" \( -path "$source/.git" -o -path "$source/build*" \) -prune -o -print | LC_ALL=C sort; }
checkout_files >"$work/checkout-before"
touch "$work/before"
sleep 1
for k in 1 2; do
  as_user "$k" ombrel photo.png >"$work/said-$k" 2>"$work/err-$k" &
done
wait
for k in 1 2; do
  home=$work/home-$k
  [ "$(cat "$work/said-$k")" = "photo.png -> photo-rain.png: 600 x 400; amount 40, size 20" ] ||
    fail "user $k: said '$(cat "$work/said-$k")' ($(cat "$work/err-$k"))"
  [ "$(cat "$work/err-$k")" = "ombrel: making the render prefix $home/.cache/ombrel/render-prefix (once; it takes some seconds)" ] ||
    fail "user $k: the note of the first use is '$(cat "$work/err-$k")'"
  cmp -s "$home/photo-rain.png" "$work/reference.png" || fail "user $k: photo-rain.png is not the checkout's result, byte for byte"
  [ "$(stat -c %U "$home/photo-rain.png")" = "${users[k - 1]}" ] || fail "user $k: the result is not the user's own"
  [ -f "$home/.cache/ombrel/render-prefix/.ombrel-render-prefix" ] || fail "user $k: no render prefix in the user's cache"
done
# The display's record: beside the prefix without a runtime folder, in it with one.
[ -f "$work/home-1/.cache/ombrel/render-prefix.display" ] || fail "user 1: no display record beside the prefix"
[ -f "$work/runtime-2/ombrel/render-prefix.display" ] && [ ! -e "$work/home-2/.cache/ombrel/render-prefix.display" ] ||
  fail "user 2: the display record is not in the runtime folder ($(ls -A "$work/runtime-2/ombrel" "$work/home-2/.cache/ombrel" 2>&1))"
# Once made, a prefix is used as it is, without a word.
as_user 1 ombrel -o again.png photo.png >"$work/said-again" 2>"$work/err-again" || fail "user 1, again: $(cat "$work/err-again")"
[ ! -s "$work/err-again" ] || fail "user 1, again: said '$(cat "$work/err-again")'"
cmp -s "$work/home-1/again.png" "$work/reference.png" || fail "user 1, again: another result"
# The installed command's help: its name, a picture needed, results beside their inputs.
as_user 1 ombrel --help >"$work/help" 2>&1
[ "$(head -1 "$work/help")" = "usage: ombrel [options] IN..." ] || fail "--help begins '$(head -1 "$work/help")'"
grep -q "Without -o or --out-dir each result goes beside its IN" "$work/help" ||
  fail "--help does not say where results go"
as_user 1 ombrel >/dev/null 2>"$work/err-none"
[ $? = 2 ] && grep -q '^ombrel: no picture given' "$work/err-none" || fail "no picture: said '$(cat "$work/err-none")'"

# Without the variable, as from cron, while the user is logged in: the
# folder the system made for the login holds the record, as it does for
# the user's other commands. (Once the user's earlier renders are gone:
# they kept their record beside the prefix.)
runtime_1=/run/user/$(id -u "${users[0]}")
if [ -d /run/user ] && [ ! -e "$runtime_1" ]; then
  for _ in $(seq 100); do
    [ -z "$(pgrep -U "${users[0]}")" ] && break
    sleep 0.2
  done
  mkdir -m 700 "$runtime_1" && chown "${users[0]}:" "$runtime_1" && made_runtime=$runtime_1
  as_user 1 ombrel -o cron.png photo.png >/dev/null 2>"$work/err-cron" || fail "user 1, as from cron: $(cat "$work/err-cron")"
  [ -f "$runtime_1/ombrel/render-prefix.display" ] || fail "user 1, as from cron: no display record in $runtime_1"
  cmp -s "$work/home-1/cron.png" "$work/reference.png" || fail "user 1, as from cron: another result"
fi

# Nothing written under /usr, /etc or the checkout (its build trees aside).
written=$( (find /usr /etc -xdev -newer "$work/before" -print
  checkout_files | LC_ALL=C comm -13 "$work/checkout-before" -) 2>/dev/null | head -5)
[ -z "$written" ] || fail "the renders wrote $written"

# The purge leaves none of the package's files.
DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq ombrel >"$work/apt.log" 2>&1 || fail "apt-get purge: $(cat "$work/apt.log")"
installed=
[ -z "$(dpkg-query -W -f='${Status}' ombrel 2>/dev/null | grep -v not-installed)" ] || fail "ombrel is still known to dpkg"
while read -r path; do
  case $path in /. | /usr | /usr/bin | /usr/lib | /usr/share | /usr/share/doc | /usr/share/man | /usr/share/man/man1 | \
    /usr/share/bash-completion | /usr/share/bash-completion/completions) continue ;; esac
  [ ! -e "$path" ] || fail "the purge left $path"
done <"$work/files"

[ "$failures" -eq 0 ] && echo "deb_install_test: all cases pass"
exit $((failures > 0))
