# Sourced by the commands that build (run.sh, test.sh, bench.sh and the
# screenshot script): one way to install what is missing, configure a build
# tree and bring it up to date.
#   ombrel_setup
#   ombrel_build [--quiet] windows|native|tsan BUILD_DIR [cmake --build options...]
#   ombrel_unless_unchanged STAMP FILE... -- COMMAND...
# A tree is configured only when it has no cache yet, or its cache was made
# with another toolchain, compiler or generator (then afresh, keeping the
# tree's Wine prefix); otherwise only `cmake --build` runs, which re-runs the
# configure step by itself when a CMakeLists.txt changed. A lock in the tree
# makes two commands started at once in this checkout take turns, so a tree
# is never built twice at the same time. --quiet keeps the build's output in
# BUILD_DIR/build.log and shows it only when the build fails.

ombrel_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
ombrel_build_dir=${OMBREL_BUILD_DIR:-build}
ombrel_native_build_dir=${OMBREL_NATIVE_BUILD_DIR:-build-native}
ombrel_tsan_build_dir=${OMBREL_TSAN_BUILD_DIR:-build-tsan}
# Other work shares the machine: at most six jobs unless OMBREL_JOBS says.
ombrel_jobs=${OMBREL_JOBS:-$(n=$(nproc 2>/dev/null || echo 2); echo $((n < 6 ? n : 6)))}
# Ninja's check of an unchanged tree takes milliseconds; CMAKE_GENERATOR,
# CMake's own variable, chooses another.
ombrel_generator=${CMAKE_GENERATOR:-Ninja}

ombrel_setup() {
  "$ombrel_root/scripts/setup"
}

# The value of one entry of a tree's cache, empty when it has none.
ombrel_cached() {
  sed -n "s/^$2:[A-Z]*=//p" "$1/CMakeCache.txt" 2>/dev/null
}

# Succeeds when TREE holds a complete configuration of the kind asked for.
ombrel_configured() {
  local kind=$1 tree=$2
  [ -f "$tree/CMakeCache.txt" ] || return 1
  [ "$(ombrel_cached "$tree" CMAKE_GENERATOR)" = "$ombrel_generator" ] || return 1
  case $ombrel_generator in
    Ninja) [ -f "$tree/build.ninja" ] || return 1 ;;
    "Unix Makefiles") [ -f "$tree/Makefile" ] || return 1 ;;
  esac
  local toolchain
  toolchain=$(ombrel_cached "$tree" CMAKE_TOOLCHAIN_FILE)
  case $kind in
    windows) [ "$toolchain" = "$ombrel_root/cmake/toolchain-mingw-i686.cmake" ] ;;
    native|tsan) [ -z "$toolchain" ] &&
      [ "$(ombrel_cached "$tree" CMAKE_CXX_COMPILER)" = "$(command -v clang++)" ] &&
      [ "$(ombrel_cached "$tree" OMBREL_NATIVE_SANITIZER)" = "$(ombrel_sanitizer "$kind")" ] ;;
  esac
}

# The sanitizer a checking tree of this kind is built with.
ombrel_sanitizer() {
  case $1 in tsan) echo thread ;; *) echo address ;; esac
}

ombrel_absolute() {
  case $1 in /*) echo "$1" ;; *) echo "$ombrel_root/$1" ;; esac
}

ombrel_configure() {
  local kind=$1 tree=$2
  local args=(--fresh -S "$ombrel_root" -B "$tree" -G "$ombrel_generator")
  case $kind in
    windows) cmake "${args[@]}" -DCMAKE_TOOLCHAIN_FILE="$ombrel_root/cmake/toolchain-mingw-i686.cmake" ;;
    # The checking build of the engine: clang, for its sanitizers and libFuzzer.
    # The render command's front end is built there too, and its tests run
    # the Windows tree's server.
    native) CC=clang CXX=clang++ cmake "${args[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
              -DOMBREL_WINDOWS_BIN="$(ombrel_absolute "$ombrel_build_dir")/bin" ;;
    # The thread sanitizer's tree holds the engine's threaded tests alone.
    tsan) CC=clang CXX=clang++ cmake "${args[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
            -DOMBREL_NATIVE_SANITIZER=thread ;;
  esac
}

ombrel_build() {
  local quiet=
  if [ "$1" = --quiet ]; then quiet=1; shift; fi
  local kind=$1 tree=$2 lock status=0
  shift 2
  case $kind in
    windows|native|tsan) ;;
    *) echo "ombrel_build: unknown kind $kind" >&2; return 2 ;;
  esac
  mkdir -p "$tree"
  exec {lock}>"$tree/build.lock"
  flock "$lock"
  {
    ombrel_configured "$kind" "$tree" || ombrel_configure "$kind" "$tree" >/dev/null
  } || status=$?
  if [ $status -eq 0 ]; then
    if [ -n "$quiet" ]; then
      cmake --build "$tree" -j"$ombrel_jobs" "$@" >"$tree/build.log" 2>&1 ||
        { status=$?; cat "$tree/build.log" >&2; }
    else
      cmake --build "$tree" -j"$ombrel_jobs" "$@" || status=$?
    fi
  fi
  exec {lock}>&-
  return $status
}

# The settings a build depends on besides the checkout's files.
ombrel_build_settings() {
  echo "$ombrel_generator|$(ombrel_absolute "$ombrel_build_dir")|$(ombrel_absolute "$ombrel_native_build_dir")|$(command -v clang++)|$(command -v cmake)"
}

# Succeeds when nothing of the checkout is newer than STAMP: no file or
# folder outside .git, out/ and the build trees, and not the package database.
ombrel_nothing_newer() {
  local stamp=$1 tree newer
  local prune=(-path "$ombrel_root/.git" -o -path "$ombrel_root/out")
  for tree in "$ombrel_root"/build*/ "$(ombrel_absolute "$ombrel_build_dir")" \
              "$(ombrel_absolute "$ombrel_native_build_dir")" "$(ombrel_absolute "$ombrel_tsan_build_dir")"; do
    prune+=(-o -path "${tree%/}")
  done
  newer=$(find "$ombrel_root" /var/lib/dpkg/status \( "${prune[@]}" \) -prune -o -newer "$stamp" -print -quit) &&
    [ -z "$newer" ]
}

# Runs COMMAND (a command's set-up and builds) unless it succeeded before
# with the same settings, every FILE (the outputs the command needs) is
# there and nothing of the checkout changed since: then STAMP exists and
# nothing is newer than it. STAMP takes a time from before COMMAND started,
# so an edit made while it ran is seen the next time; a failed COMMAND
# leaves none. COMMAND must stop at its first failure itself: it runs where
# `set -e` does not reach.
ombrel_unless_unchanged() {
  local stamp=$1 settings saved= status=0 there=1
  shift
  while [ $# -gt 0 ] && [ "$1" != -- ]; do
    [ -e "$1" ] || there=
    shift
  done
  shift
  settings=$(ombrel_build_settings)
  [ -f "$stamp" ] && read -r saved <"$stamp"
  if [ -n "$there" ] && [ "$saved" = "$settings" ] && ombrel_nothing_newer "$stamp" 2>/dev/null; then
    return 0
  fi
  rm -f "$stamp"
  mkdir -p "$(dirname "$stamp")"
  local next=$stamp.$$
  echo "$settings" >"$next"
  # A second back: file times move in steps of a clock tick.
  touch -d '1 second ago' "$next"
  "$@" || status=$?
  if [ $status -eq 0 ]; then mv -f "$next" "$stamp"; else rm -f "$next"; fi
  return $status
}
