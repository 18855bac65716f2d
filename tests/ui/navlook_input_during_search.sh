#!/usr/bin/env bash
# The real navlook during a slow search, on a small desktop in a network namespace of
# the test's own, where a proxy on 127.0.0.1:3306 (the window's designed port) holds
# the test server's answer for a few seconds. While the search waits, the user presses
# 清除结果 and 搜索 again and Enter on the focused button: afterwards the pane holds
# exactly one search's lines, the server saw one login, the window is still
# there, and the cursor was busy during the wait and ordinary after. (A close request
# during a search stops it and closes the window: navlook_live_search.sh.)
# Then a search's notice still takes the Enter that dismisses it.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
source "$here/x_desktop.sh"
hold_seconds=4

if [ -z "${NAVLOOK_E2E_DISPLAY_READY:-}" ]; then
    require_tools xvfb-run xdotool xclip xprop xwininfo openbox unshare ip
    rerun_in_network_namespace 100 "$0" "$@"
fi

# The pointer's cursor once it is no longer $1; $1 itself if it stays so for the whole
# (loose) bound, which is well inside the proxy's hold.
cursor_other_than() {
    local now _
    for _ in $(seq 1 40); do
        now=$(/usr/bin/python3 "$here/cursor_image.py")
        [ "$now" != "$1" ] && break
        sleep 0.1
    done
    echo "$now"
}

begin_desktop
work=$(mktemp -d)
proxy=""
trap 'rm -rf "$work" "$XDG_CONFIG_HOME"; [ -n "$pid" ] && kill "$pid" 2>/dev/null;
      [ -n "$proxy" ] && kill "$proxy" 2>/dev/null; kill "${window_manager:-}" 2>/dev/null || true' EXIT
/usr/bin/python3 "$here/holding_proxy.py" 3306 "$MYSQL_UNIX_PORT" "$hold_seconds" "$work/connections" &
proxy=$!
for _ in $(seq 1 50); do [ -s "$work/connections" ] && break; sleep 0.1; done
[ -s "$work/connections" ] || fail "the proxy did not start"

"$NAVLOOK_BIN_DIR/navlook" & pid=$!
main=$(wait_for_window "$pid" '^NAVLOOK - ORV - ') || fail "the main window did not appear"
fill_in "$main" 90 18 127.0.0.1             # Edit1: the proxy, in this namespace only
fill_in "$main" 228 18 orv                  # Edit2
fill_in "$main" 345 18 navlook-test         # Edit3
fill_in "$main" 157 85 PC                   # Edit6, part of the machine name

xdotool mousemove --sync --window "$main" 300 432
ordinary=$(/usr/bin/python3 "$here/cursor_image.py")
click_in "$main" 300 432                    # 搜索: the proxy holds the answer
busy=$(cursor_other_than "$ordinary")
click_in "$main" 69 432                     # 清除结果, during the wait
click_in "$main" 300 432                    # 搜索 again, during the wait
xdotool key --clearmodifiers Return         # and Enter on the focused button
[ "$busy" != "$ordinary" ] || fail "the cursor did not change during the search ($busy)"

mail="日期：2007-03-16 09:00:00 - 机器名：PC-B01 - 网址：http://www.example.com/mail"
about="日期：2007-03-17 12:00:00 - 机器名：PC-A01 - 网址：http://www.example.com/about"
wait_for_pane "$main" 300 250 "$(printf '%s\n' "连接成功" "查询结果：2 条" "$mail" "$about")"
# A replayed 搜索 would connect once more as soon as the first search ended.
sleep "$hold_seconds"
[ "$(cat "$work/connections")" = 1 ] ||
    fail "the server saw $(cat "$work/connections") logins, not 1"
xwininfo -id "$main" 2>/dev/null | grep -q IsViewable || fail "the window went during the search"
xdotool mousemove --sync --window "$main" 300 432
after=$(cursor_other_than "$busy")
[ "$after" = "$ordinary" ] || fail "the cursor stayed busy after the search ($after)"

# The notice that a search brings up takes input as usual: Enter dismisses it, and the
# search goes on to its end.
fill_in "$main" 80 85 2007-03-15            # Edit5: a malformed time filter
click_in "$main" 300 432                    # 搜索
notice=$(wait_for_window "$pid" '^Navlook$') || fail "the notice did not come up"
xdotool key --clearmodifiers Return
for _ in $(seq 1 40); do
    xwininfo -id "$notice" 2>/dev/null | grep -q IsViewable || break
    sleep 0.25
done
xwininfo -id "$notice" 2>/dev/null | grep -q IsViewable && fail "Enter did not dismiss the notice"
# Without the time condition, as the notice says.
wait_for_pane "$main" 300 250 "$(printf '%s\n' "连接成功" "查询结果：2 条" "$mail" "$about" \
    "连接成功" "查询结果：3 条" \
    "日期：2007-03-15 23:00:00 - 机器名：PC-A01 - 网址：http://www.example.com/index.html" \
    "$mail" "$about")"
[ "$(cat "$work/connections")" = 2 ] ||
    fail "the server saw $(cat "$work/connections") logins, not 2"
close_and_wait "$pid" "$main"
pid=""
echo "PASS"
