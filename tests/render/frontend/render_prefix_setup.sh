#!/usr/bin/env bash
# Makes the tests' render prefix before the render command's tests start, so
# that none of them meets the note of a prefix being made, or of waiting for
# another command to make it, among the lines it compares: one render of the
# bundled sample.
source "$(dirname "$0")/lib.sh"

render -o sample.png "$sample" || fail "the sample: exit $status ($(cat err))"
[ -f "$OMBREL_RENDER_PREFIX/.ombrel-render-prefix" ] || fail "no render prefix at $OMBREL_RENDER_PREFIX"
finish
