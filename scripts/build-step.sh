# Sourced by the commands that build (run.sh, test.sh, bench.sh and the
# screenshot script): one way to install what is missing, configure a build
# tree and bring it up to date.
#   ombrel_setup
#   ombrel_build [--quiet] windows|native|tsan BUILD_DIR [cmake --build options...]
#   ombrel_unless_unchanged STAMP FILE... -- COMMAND...
# A tree is configured only when it was not configured yet by this step, or
# was made with another configuration than the one asked for now
# (ombrel_configure); otherwise only `cmake --build` runs, which re-runs the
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
# Installing a package changes it: what a build finds may have changed.
ombrel_package_database=/var/lib/dpkg/status

ombrel_setup() {
  "$ombrel_root/scripts/setup"
}

# The sanitizer a checking tree of this kind is built with.
ombrel_sanitizer() {
  case $1 in tsan) echo thread ;; *) echo address ;; esac
}

ombrel_absolute() {
  case $1 in /*) echo "$1" ;; *) echo "$ombrel_root/$1" ;; esac
}

# The configuration a tree of KIND is made with, in two parts: what makes
# the tree (generator, toolchain, compiler), which only a fresh tree can
# change, into ombrel_making; and the settings, which a configure changes in
# place, into ombrel_settings. The native tree follows the Windows build of
# this checkout: its front end runs that build's server, and so do its tests.
ombrel_configuration() {
  local kind=$1
  ombrel_making=(-G "$ombrel_generator")
  case $kind in
    windows)
      ombrel_making+=(-DCMAKE_TOOLCHAIN_FILE="$ombrel_root/cmake/toolchain-mingw-i686.cmake")
      ombrel_settings=() ;;
    # The checking builds: clang, for its sanitizers and libFuzzer.
    native|tsan)
      ombrel_making+=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)
      ombrel_settings=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DOMBREL_NATIVE_SANITIZER="$(ombrel_sanitizer "$kind")")
      if [ "$kind" = native ]; then
        ombrel_settings+=(-DOMBREL_WINDOWS_BIN="$(ombrel_absolute "$ombrel_build_dir")/bin")
      fi ;;
  esac
}

# Brings TREE to the configuration of KIND. The configuration a tree was
# last made with is kept in the tree beside its cache (ombrel-configuration),
# so an unchanged tree costs one comparison; a tree made otherwise is made
# afresh (keeping its Wine prefix), a tree with other settings is configured
# again in place.
ombrel_configure() {
  local kind=$1 tree=$2 stamp=$2/ombrel-configuration made= set=
  ombrel_configuration "$kind"
  local making="${ombrel_making[*]}" settings="${ombrel_settings[*]}"
  if [ -f "$stamp" ]; then
    { read -r made; read -r set; } <"$stamp"
    [ "$made" = "$making" ] && [ "$set" = "$settings" ] && return 0
  fi
  if [ "$made" = "$making" ]; then
    cmake -S "$ombrel_root" -B "$tree" "${ombrel_settings[@]}"
  else
    cmake --fresh -S "$ombrel_root" -B "$tree" "${ombrel_making[@]}" "${ombrel_settings[@]}"
  fi >/dev/null || return
  printf '%s\n%s\n' "$making" "$settings" >"$stamp"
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
  ombrel_configure "$kind" "$tree" || status=$?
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

# What the Windows and native trees' builds depend on besides the files of
# the checkout: their configurations and the tools found.
ombrel_build_settings() {
  local kind all=
  for kind in windows native; do
    ombrel_configuration "$kind"
    all+="$kind ${ombrel_making[*]} ${ombrel_settings[*]}|"
  done
  echo "$all$(command -v clang++ cmake | tr '\n' ' ')"
}

# Succeeds when nothing is newer than STAMP: no file or folder of the
# checkout outside .git, out/ and the build trees, no record of the
# configuration of the Windows and native trees (each must be there), and
# not the package database.
ombrel_nothing_newer() {
  local stamp=$1 tree newer windows native
  windows=$(ombrel_absolute "$ombrel_build_dir") native=$(ombrel_absolute "$ombrel_native_build_dir")
  local prune=(-path "$ombrel_root/.git" -o -path "$ombrel_root/out")
  for tree in "$ombrel_root"/build*/ "$windows" "$native" "$(ombrel_absolute "$ombrel_tsan_build_dir")"; do
    prune+=(-o -path "${tree%/}")
  done
  newer=$(find "$ombrel_root" "$windows/ombrel-configuration" "$native/ombrel-configuration" "$ombrel_package_database" \
            \( "${prune[@]}" \) -prune -o -newer "$stamp" -print -quit) &&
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
  [ -f "$stamp" ] && IFS= read -r saved <"$stamp"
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
