#!/usr/bin/env bash
# ombrel_unless_unchanged on a checkout of a few files: the command it
# guards runs again after each change a build could depend on, and not after
# what no build reads (the build trees, out/) or when nothing changed.
#   build_stamp_test.sh scripts/build-step.sh
set -uo pipefail
work=$(mktemp -d "${TMPDIR:-/tmp}/ombrel-stamp.XXXXXX")
trap 'rm -rf "$work"' EXIT
root=$work/checkout
mkdir -p "$root/scripts" "$root/src" "$root/build/bin" "$root/out" "$root/.git"
cp "$1" "$root/scripts/build-step.sh"
echo 'int main() {}' >"$root/src/main.cpp"
echo 'project(x)' >"$root/CMakeLists.txt"
touch "$root/out/old.png" "$root/.git/index"
# How the build step last configured the tree.
echo "-G Ninja" >"$root/build/ombrel-configuration"
cd "$root"
export OMBREL_BUILD_DIR=build OMBREL_NATIVE_BUILD_DIR=build OMBREL_TSAN_BUILD_DIR=build
source scripts/build-step.sh
# A package database of the test's own: packages another process installs
# meanwhile are not a change of this checkout's.
ombrel_package_database=$work/dpkg-status
touch "$ombrel_package_database"
stamp=$root/build/run.stamp output=$root/build/bin/program
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The guarded command: counts its runs and makes the output.
runs=0 command_fails=
build() {
  runs=$((runs + 1))
  [ -z "$command_fails" ] || return 3
  echo built >"$output"
  eval "${during_build:-:}"
}
# Everything made so far is older than any stamp the cases make.
age_everything() { find "$root" "$ombrel_package_database" -exec touch -h -d '1 minute ago' {} +; }
guarded() { ombrel_unless_unchanged "$stamp" "$output" -- build; }

# change before the second call | runs of the command in both calls
cases=(
  ":|1"
  "touch src/main.cpp|2"
  "echo '// more' >>src/main.cpp|2"
  "touch src/new.h|2"
  "rm src/main.cpp|2"
  "mv src/main.cpp src/renamed.cpp|2"
  "mkdir tools|2"
  "touch CMakeLists.txt|2"
  "touch scripts/build-step.sh|2"
  "rm \"\$output\"|2"
  "touch build/ombrel-configuration|2"
  "mv build/ombrel-configuration build/was|2"
  "touch build/bin/other.o build/build.log|1"
  "touch out/result.png|1"
  "touch .git/index|1"
  "touch \"\$ombrel_package_database\"|2"
  "CMAKE_GENERATOR='Unix Makefiles' ombrel_generator='Unix Makefiles'|2"
)
for c in "${cases[@]}"; do
  change=${c%|*} want=${c##*|}
  rm -f "$stamp" "$output"
  [ -e build/was ] && mv build/was build/ombrel-configuration
  mkdir -p src && echo 'int main() {}' >src/main.cpp && rm -rf tools src/new.h src/renamed.cpp
  ombrel_generator=Ninja
  age_everything
  runs=0
  guarded || fail "$change: the first call failed"
  (
    eval "$change"
    guarded || exit 9
    exit $runs
  )
  got=$?
  [ "$got" = "$want" ] || fail "after '$change': the command ran $got times in two calls, not $want"
done

# A failed command leaves no stamp: the next call runs it again, and its status is the command's.
rm -f "$stamp"
age_everything
runs=0 command_fails=1
guarded
status=$?
command_fails=
[ $status -eq 3 ] || fail "a failing command: status $status, not its own 3"
[ ! -e "$stamp" ] || fail "a failing command left a stamp"
guarded && guarded
[ $runs -eq 2 ] || fail "after a failure: the command ran $((runs - 1)) times in the next two calls, not once"

# A source edited while the command runs is seen by the next call.
rm -f "$stamp"
age_everything
runs=0 during_build="echo '// late' >>src/main.cpp"
guarded && guarded
[ $runs -eq 2 ] || fail "an edit made during the build: the next call did not build again (runs $runs)"
during_build=

# A stamp in a folder not made yet.
rm -rf build/fresh && stamp=$root/build/fresh/run.stamp
guarded && [ -f "$stamp" ] || fail "a stamp in a new folder was not made"

[ "$failures" -eq 0 ] && echo "build_stamp_test: all cases pass"
exit $((failures > 0))
