# Sourced by the scripts that run Windows programs: gives them a private Wine
# prefix in the build tree and an X display of their own, and stops on exit,
# by process id, only what was started here.
#   ombrel_session_start BUILD_DIR [--keep-display]
# --keep-display uses $DISPLAY when one is set instead of starting Xvfb.

source "$(dirname "${BASH_SOURCE[0]}")/../scripts/wine-env.sh"

ombrel_session_stop() {
  if [ -n "${OMBREL_WINE_STARTED:-}" ]; then
    WINEPREFIX=$OMBREL_WINEPREFIX wineserver -k 2>/dev/null || true
    OMBREL_WINE_STARTED=
  fi
  if [ -n "${OMBREL_XVFB_PID:-}" ]; then
    kill "$OMBREL_XVFB_PID" 2>/dev/null || true
    wait "$OMBREL_XVFB_PID" 2>/dev/null || true
    OMBREL_XVFB_PID=
  fi
  [ -n "${OMBREL_DISPLAY_FILE:-}" ] && rm -f "$OMBREL_DISPLAY_FILE"
  return 0
}

ombrel_session_start() {
  local build=$1 keep=${2:-}
  ombrel_wine_env "$build" || return 1
  trap ombrel_session_stop EXIT

  if [ "$keep" != --keep-display ] || [ -z "${DISPLAY:-}" ]; then
    OMBREL_DISPLAY_FILE=$(mktemp)
    "$(dirname "${BASH_SOURCE[0]}")/xvfb-private" 7 7>"$OMBREL_DISPLAY_FILE" >/dev/null 2>&1 &
    OMBREL_XVFB_PID=$!
    local n
    for n in $(seq 100); do
      [ -s "$OMBREL_DISPLAY_FILE" ] && break
      sleep 0.1
    done
    [ -s "$OMBREL_DISPLAY_FILE" ] || { echo "Xvfb did not start" >&2; return 1; }
    export DISPLAY=:$(head -1 "$OMBREL_DISPLAY_FILE")
  fi

  # One wineserver for the whole session; the prefix is made on first use.
  # On the private Xvfb windows are left unmanaged; on a person's display the
  # manager keeps them.
  OMBREL_WINE_STARTED=1
  local managed=managed
  [ -n "${OMBREL_XVFB_PID:-}" ] && managed=unmanaged
  ombrel_wine_prepare $managed || true
}
