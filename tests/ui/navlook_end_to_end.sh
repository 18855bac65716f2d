#!/usr/bin/env bash
# The real navlook driven as a person would: type into the boxes, click 搜索, select and
# copy the pane, read the clipboard back; open the About window, close the main window.
# Leaves a screenshot of each window in the folder given.
set -euo pipefail

shots=${1:?usage: navlook_end_to_end.sh SCREENSHOT_DIR}
here=$(cd "$(dirname "$0")" && pwd)

if [ -z "${NAVLOOK_E2E_DISPLAY_READY:-}" ]; then
    for tool in xvfb-run xdotool; do
        if ! command -v "$tool" >/dev/null; then
            echo "SKIP: $tool is not installed"
            exit 77
        fi
    done
    export NAVLOOK_E2E_DISPLAY_READY=1
    exec timeout 150 xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi

export QT_QPA_PLATFORM=xcb
export XDG_CONFIG_HOME=$(mktemp -d) # never the user's own settings
unset DBUS_SESSION_BUS_ADDRESS
trap 'rm -rf "$XDG_CONFIG_HOME"; [ -n "${pid:-}" ] && kill "$pid" 2>/dev/null || true' EXIT
mkdir -p "$shots"

fail() { echo "FAIL: $*" >&2; exit 1; }

"$NAVLOOK_BIN_DIR/navlook" & pid=$!
main=$(timeout 30 xdotool search --sync --onlyvisible --name '^NAVLOOK - ORV - ' | head -1) ||
    fail "the main window did not appear"

# Positions in the window's client area, as designed.
click() { xdotool mousemove --window "$main" "$1" "$2" click 1; sleep 0.2; }
fill() {
    click "$1" "$2"
    xdotool key --clearmodifiers ctrl+a
    if [ -n "$3" ]; then xdotool type --delay 15 -- "$3"; else xdotool key BackSpace; fi
}

fill 90 18 localhost            # Edit1, the server: this machine's test server
fill 228 18 orv                 # Edit2
fill 345 18 navlook-test        # Edit3
fill 157 85 PC                  # Edit6, part of the machine name
click 300 432                   # 搜索

expected=$(printf '%s\n' "连接成功" "查询结果：2 条" \
    "日期：2007-03-16 09:00:00 - 机器名：PC-B01 - 网址：http://www.example.com/mail" \
    "日期：2007-03-17 12:00:00 - 机器名：PC-A01 - 网址：http://www.example.com/about")
copied=""
for _ in $(seq 1 60); do
    click 300 250               # the result pane
    xdotool key --clearmodifiers ctrl+a ctrl+c
    sleep 0.3
    copied=$(timeout 5 xclip -o -selection clipboard 2>/dev/null || true)
    [ "$copied" = "$expected" ] && break
    sleep 0.5
done
[ "$copied" = "$expected" ] || fail "the pane holds:
$copied
expected:
$expected"
grep -c '' <<<"$copied" | grep -qx 4 || fail "not four lines"
import -window "$main" "$shots/main.png"

click 523 432                   # 说明
about=""
for _ in $(seq 1 40); do
    for w in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
        [ "$w" != "$main" ] && [ "$(xdotool getwindowname "$w")" = "关于" ] && about=$w
    done
    [ -n "$about" ] && break
    sleep 0.25
done
[ -n "$about" ] || fail "the About window did not appear"
sleep 0.3
import -window "$about" "$shots/about.png"

# Closing the main window ends the application, also with the About window open.
python3 "$here/close_window.py" "$main"
for _ in $(seq 1 80); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.25
done
kill -0 "$pid" 2>/dev/null && fail "navlook still runs after its main window was closed"
status=0
wait "$pid" || status=$?
pid=""
[ "$status" -eq 0 ] || fail "navlook ended with status $status"
echo "PASS: screenshots in $shots"
