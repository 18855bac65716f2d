#!/usr/bin/env bash
# The window's result pane holding two million lines, asked for its whole text over the
# accessibility bus (AT-SPI), as a screen reader may ask: one call answers with no more
# than the bus takes, and the application stays on the bus and answers afterwards; then
# emptied with 清除结果 under a listener of its text notices, which stay small.
#   navlook_accessible_pane.sh FILLED_PANE_WINDOW [LINES]
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
source "$here/x_desktop.sh"
program=${1:?usage: navlook_accessible_pane.sh FILLED_PANE_WINDOW [LINES]}
lines=${2:-2000000}
limit=1048576        # MaxAccessibleTextCharacters
notice_limit=1048576 # MaxTextNoticeBytes

if [ -z "${NAVLOOK_E2E_DISPLAY_READY:-}" ]; then
    require_tools xvfb-run dbus-run-session
    [ -x /usr/libexec/at-spi-bus-launcher ] || fail "at-spi2-core is not installed"
    /usr/bin/python3 -c 'import pyatspi' 2>/dev/null || fail "python3-pyatspi is not installed"
    export NAVLOOK_E2E_DISPLAY_READY=1
    exec timeout 280 xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi

export QT_QPA_PLATFORM=xcb
XDG_CONFIG_HOME=$(mktemp -d)
export XDG_CONFIG_HOME
trap 'rm -rf "$XDG_CONFIG_HOME"' EXIT
# A private session bus; the accessibility bus launched on it before the window starts.
dbus-run-session -- bash -c '
    set -euo pipefail
    /usr/libexec/at-spi-bus-launcher --launch-immediately & launcher=$!
    QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$1" "$2" >"$XDG_CONFIG_HOME/out" & pid=$!
    trap "kill $pid $launcher 2>/dev/null || true" EXIT
    status=0
    timeout 200 /usr/bin/python3 "$3/read_pane_text.py" "$(basename "$1")" "$4" "$5" || status=$?
    kill -0 $pid 2>/dev/null || { echo "FAIL: the window ended" >&2; exit 1; }
    exit $status' session "$program" "$lines" "$here" "$limit" "$notice_limit" 2> \
    >(grep -v -e 'Failed to set fd limit' -e 'Activating service' -e 'Successfully activated' \
          -e 'SpiRegistry daemon' -e 'XDG_RUNTIME_DIR' >&2)
echo "PASS"
