#!/usr/bin/env bash
# The real navlook stays alive during a search that a proxy of the test's own holds, on a
# small desktop in a network namespace where the proxy owns 127.0.0.1:3306: the window
# answers the desktop's pings and paints again what a covering window uncovers; Esc ends
# the search at once with the lines of a result that broke off and the reason, and the
# server sees the connection closed; Alt+F4 during a search closes the window and ends
# the program. Then a default search in an address space held to 300 MiB ends.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
source "$here/x_desktop.sh"
hold_seconds=3

if [ -z "${NAVLOOK_E2E_DISPLAY_READY:-}" ]; then
    require_tools xvfb-run xdotool xclip xprop xwininfo openbox unshare ip prlimit
    /usr/bin/python3 -c 'import Xlib' 2>/dev/null || { echo "SKIP: python3-xlib is not installed"; exit 77; }
    rerun_in_network_namespace 150 "$0" "$@"
fi

# Waits (loosely) until the proxy's events hold at least $1 lines matching $2.
wait_for_event() {
    local _
    for _ in $(seq 1 200); do
        [ "$(grep -c -e "$2" "$work/events" 2>/dev/null || true)" -ge "$1" ] && return 0
        sleep 0.1
    done
    fail "the proxy saw no $1 × '$2'; it saw: $(cat "$work/events" 2>/dev/null)"
}

# Starts navlook ($@ in front of it), fills in the connection boxes and the machine name.
open_window() {
    "$@" "$NAVLOOK_BIN_DIR/navlook" & pid=$!
    main=$(wait_for_window "$pid" '^NAVLOOK - ORV - ') || fail "the main window did not appear"
    fill_in "$main" 90 18 "$host"            # Edit1
    fill_in "$main" 228 18 orv               # Edit2
    fill_in "$main" 345 18 navlook-test      # Edit3
    fill_in "$main" 157 85 PC                # Edit6, part of the machine name
}

begin_desktop
work=$(mktemp -d)
proxy=""
trap 'rm -rf "$work" "$XDG_CONFIG_HOME"; [ -n "$pid" ] && kill "$pid" 2>/dev/null;
      [ -n "$proxy" ] && kill "$proxy" 2>/dev/null; kill "${window_manager:-}" 2>/dev/null || true' EXIT
/usr/bin/python3 "$here/holding_proxy.py" 3306 "$MYSQL_UNIX_PORT" "$hold_seconds" "$work/connections" \
    "$work/events" &
proxy=$!
for _ in $(seq 1 50); do [ -s "$work/connections" ] && break; sleep 0.1; done
[ -s "$work/connections" ] || fail "the proxy did not start"

host=127.0.0.1 # the proxy, in this namespace only
open_window
click_in "$main" 300 432                     # 搜索
# Connected: the proxy holds the answer to the statement after the login's.
wait_for_event 2 '^held '
longest=$(/usr/bin/python3 "$here/window_alive.py" ping "$main" 5) || exit 1
echo "pings answered during the search, the longest after $longest ms"
/usr/bin/python3 "$here/window_alive.py" cover "$main" || exit 1

# Esc while the server counts: the connection goes at once, the search ends as broken off.
wait_for_event 1 '^held select count'
closed_before=$(grep -c '^closed' "$work/events" || true)
xdotool key --clearmodifiers Escape
wait_for_event $((closed_before + 1)) '^closed'
wait_for_pane "$main" 300 250 "$(printf '%s\n' "连接成功" "查询结果：-1 条" \
    "原因：stop: the search was stopped before its end")"

# Alt+F4 during a search: the window closes, the program ends, the connection goes.
xdotool key --clearmodifiers ctrl+a BackSpace  # the pane emptied (it has the focus)
: >"$work/events"
click_in "$main" 300 432
wait_for_event 2 '^held '
xdotool key --clearmodifiers alt+F4
wait_for_end "$pid"
pid=""
wait_for_event 1 '^closed'

# A default search in a small address space ends with its lines, and the window closes.
# AddressSanitizer cannot start in one: its shadow memory alone is larger.
if [ -n "${NAVLOOK_SANITIZED:-}" ]; then
    echo "PASS (without the small address space, which AddressSanitizer cannot start in)"
    exit 0
fi
host=localhost # the test server's own socket, not the proxy
open_window prlimit --as=$((300 << 20))
click_in "$main" 300 432
mail="日期：2007-03-16 09:00:00 - 机器名：PC-B01 - 网址：http://www.example.com/mail"
about="日期：2007-03-17 12:00:00 - 机器名：PC-A01 - 网址：http://www.example.com/about"
wait_for_pane "$main" 300 250 "$(printf '%s\n' "连接成功" "查询结果：2 条" "$mail" "$about")"
close_and_wait "$pid" "$main"
pid=""
echo "PASS"
