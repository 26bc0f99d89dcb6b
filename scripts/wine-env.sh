# Sourced by scripts/wine-run and scripts/test-session.sh: the one place that
# says how Ombrel's Windows programs run under Wine.
#   ombrel_wine_env BUILD_DIR
# Every build tree has its own 32-bit prefix, BUILD_DIR/wineprefix, made on
# first use. Wine stays quiet unless WINEDEBUG asks for a channel, does not
# offer to install Mono or Gecko into a fresh prefix, and keeps out of the
# user's home: no menu entries, desktop files or MIME types of the prefix's
# programs (winemenubuilder is never run).
ombrel_wine_env() {
  ombrel_wine_prefix_env "$(cd "$1" && pwd)/wineprefix"
}

# The same for a prefix of its own (the render command's), made on first use.
#   ombrel_wine_prefix_env PREFIX
ombrel_wine_prefix_env() {
  [ -n "$1" ] || return 1
  OMBREL_WINEPREFIX=$1
  export OMBREL_WINEPREFIX WINEPREFIX=$OMBREL_WINEPREFIX WINEARCH=win32
  export WINEDEBUG=${WINEDEBUG:--all}
  export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=;winemenubuilder.exe=d}
}

# The build tree that holds FILE: the nearest folder above it with a CMake
# cache. Prints nothing when there is none.
ombrel_build_tree_of() {
  local dir
  dir=$(cd "$(dirname -- "$1")" 2>/dev/null && pwd) || return 0
  while [ "$dir" != / ]; do
    if [ -f "$dir/CMakeCache.txt" ]; then echo "$dir"; return 0; fi
    dir=$(dirname -- "$dir")
  done
}

# Makes the prefix in use (after one of the above) ready for Ombrel's
# programs; the first use makes the prefix, later ones only check it.
#   ombrel_wine_prepare managed|unmanaged [lean] [settled]
# unmanaged: windows are left to no window manager (a private Xvfb has none,
# and Wine would wait for one at every window that hides). lean: the
# services a prefix starts with (event log, drives, devices, network), which
# no program of the render command uses, are switched off, which halves
# Wine's start. settled: returns once the prefix's Wine has ended, its
# registry written, so that the prefix can be moved (the render command
# makes its prefix aside and renames it into place).
ombrel_wine_prepare() {
  local managed=Y service lean= settled= word
  [ "$1" = unmanaged ] && managed=N
  shift
  for word in "$@"; do
    case $word in lean) lean=1 ;; settled) settled=1 ;; esac
  done
  wineboot -i >/dev/null 2>&1 || return 1
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d $managed /f >/dev/null 2>&1 || return 1
  if [ -n "$lean" ]; then
    for service in Eventlog MountMgr NDIS nsiproxy PlugPlay; do
      wine reg add "HKLM\\System\\CurrentControlSet\\Services\\$service" /v Start /t REG_DWORD /d 4 /f \
        >/dev/null 2>&1 || return 1
    done
  fi
  [ -z "$settled" ] || wineserver -w
}
