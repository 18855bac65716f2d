#!/usr/bin/env bash
# The real navlook on a small desktop, against a server of the test's own that lets a
# value of 20 MB through: within a loose bound the pane shows the huge row's line cut,
# with its mark, as the accessibility bus reads it; meanwhile the window answers the
# desktop's pings, and then it paints again what a covering window uncovers; select-all
# and Ctrl+C copy the whole 20 MB line.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
source "$here/x_desktop.sh"
cut_characters=65536 # MaxShownLineCharacters
url_bytes=20971520   # the huge row's url (huge_value.sql)

if [ -z "${NAVLOOK_E2E_DISPLAY_READY:-}" ]; then
    require_tools xvfb-run xdotool xclip xprop xwininfo openbox
    /usr/bin/python3 -c 'import Xlib' 2>/dev/null || { echo "SKIP: python3-xlib is not installed"; exit 77; }
    /usr/bin/python3 -c 'import pyatspi' 2>/dev/null || { echo "SKIP: python3-pyatspi is not installed"; exit 77; }
    [ -x /usr/libexec/at-spi-bus-launcher ] || { echo "SKIP: at-spi2-core is not installed"; exit 77; }
    export NAVLOOK_E2E_DISPLAY_READY=1
    exec timeout 170 xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi

# On the desktop: the server, then a session bus on which no keyring can start (its
# prompt would take the focus), for the accessibility bus.
if [ -z "${NAVLOOK_TEST_KEYRING:-}" ]; then
    : "${NAVLOOK_PRIVATE_SERVERS:?run the suite through ctest}"
    begin_desktop
    server=$NAVLOOK_PRIVATE_SERVERS/window-huge-value-x
    trap 'rm -rf "$XDG_CONFIG_HOME"; kill "${window_manager:-}" 2>/dev/null || true;
          "$here/../server/testdb" stop "$server"' EXIT
    mkdir -p "$NAVLOOK_PRIVATE_SERVERS"
    TESTDB_PORT=any "$here/../server/testdb" start "$server" --max-allowed-packet=64M \
        "$here/../server/fixture.sql" "$here/huge_value.sql" >/dev/null
    status=0
    NAVLOOK_HUGE_VALUE_SOCKET=$server/mysqld.sock \
        "$here/../platform/with-keyring" --display --no-secret-service "$0" "$@" 2> \
        >(grep -v -e 'Failed to set fd limit' -e 'Activating service' -e 'Successfully activated' \
              -e 'SpiRegistry daemon' -e 'XDG_RUNTIME_DIR' >&2) || status=$?
    exit "$status"
fi

work=$(mktemp -d) pid="" launcher="" waiter=""
trap 'for p in "$pid" "$waiter" "$launcher"; do [ -n "$p" ] && kill "$p" 2>/dev/null; done
      rm -rf "$work"' EXIT
/usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null & launcher=$!
MYSQL_UNIX_PORT=$NAVLOOK_HUGE_VALUE_SOCKET QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 \
    "$NAVLOOK_BIN_DIR/navlook" & pid=$!
main=$(wait_for_window "$pid" '^NAVLOOK - ORV - ') || fail "the main window did not appear"
fill_in "$main" 90 18 localhost     # Edit1: the server of this test
fill_in "$main" 228 18 orv          # Edit2
fill_in "$main" 345 18 navlook-test # Edit3
fill_in "$main" 157 85 HUGE         # Edit6, the machine name
fill_in "$main" 248 85 ""           # Edit7: the url filter, which the huge url does not meet

{
    printf '%s\n' "连接成功" "查询结果：1 条"
    printf '%s' "日期：2007-03-17 12:00:00 - 机器名：HUGE - 网址：http://x/"
    head -c $((url_bytes - 9)) /dev/zero | tr '\0' x
} >"$work/whole"

# Pinged from 搜索 on, one ping after the other, until the line has come, been laid out
# and painted, and a few times after.
started=$(date +%s.%N)
click_in "$main" 300 432 # 搜索
timeout 100 /usr/bin/python3 "$here/wait_for_pane_text.py" navlook "$work/whole" "$cut_characters" &
waiter=$!
pings=0 longest=0 after=0 took=""
while [ "$after" -lt 3 ]; do
    if [ -z "$took" ] && ! kill -0 "$waiter" 2>/dev/null; then
        took=$(awk -v s="$started" -v e="$(date +%s.%N)" 'BEGIN { printf "%.1f", e - s }')
    fi
    [ -n "$took" ] && after=$((after + 1))
    answer=$(/usr/bin/python3 "$here/window_alive.py" ping "$main" 1) ||
        fail "the window did not answer ping $((pings + 1)) after 搜索"
    longest=$(awk -v a="$answer" -v b="$longest" 'BEGIN { print (a > b ? a : b) }')
    pings=$((pings + 1))
done
wait "$waiter" || fail "the cut line did not show"
waiter=""
echo "the cut line showed within $took s; $pings pings answered, the longest after $longest ms"
# Uncovered, the pane paints the huge line again: a window that laid the whole line out at
# each paint would hang here.
/usr/bin/python3 "$here/window_alive.py" cover "$main" || exit 1

# The copy of the whole pane holds the whole line, read as an X client reads it.
copied_bytes=0
for _ in $(seq 1 10); do
    click_in "$main" 300 250
    xdotool key --clearmodifiers ctrl+a ctrl+c
    sleep 0.3
    timeout 60 xclip -o -selection clipboard >"$work/copied" 2>/dev/null || true
    cmp -s "$work/copied" "$work/whole" && break
    copied_bytes=$(stat -c %s "$work/copied")
    sleep 0.5
done
cmp -s "$work/copied" "$work/whole" ||
    fail "the copy of the pane holds $copied_bytes bytes, not the $(stat -c %s "$work/whole") of its text"
close_and_wait "$pid" "$main"
pid=""
echo "PASS"
