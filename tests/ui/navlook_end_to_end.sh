#!/usr/bin/env bash
# The real navlook on a small desktop (a virtual X server with a window manager), driven
# as a person would: type into the boxes, click 搜索, select and copy the pane, read the
# clipboard back; open, minimise and restore the About window; close the main window.
# Then the window at 1.5 and 2 times the scale. Leaves a screenshot of each window in
# the folder given.
set -euo pipefail

shots=${1:?usage: navlook_end_to_end.sh SCREENSHOT_DIR}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/x_desktop.sh"
screen_width=1400
screen_height=1050

if [ -z "${NAVLOOK_E2E_DISPLAY_READY:-}" ]; then
    require_tools xvfb-run xdotool xclip xprop xwininfo openbox import
    export NAVLOOK_E2E_DISPLAY_READY=1
    exec timeout 170 xvfb-run -a -s "-screen 0 ${screen_width}x${screen_height}x24" "$0" "$@"
fi

begin_desktop
mkdir -p "$shots"

# Qt's own options are no options of this program's: mirrored, the clicks below would
# miss their boxes, and the title would not be the designed one.
"$NAVLOOK_BIN_DIR/navlook" -reverse -qwindowtitle Mirrored & pid=$!
main=$(wait_for_window "$pid" '^NAVLOOK - ORV - ') || fail "the main window did not appear"
[ "$(frame_of "$main" | cut -d' ' -f1,2)" = "360 225" ] ||
    fail "the main window's frame is at $(frame_of "$main"), not at its designed 360 225"

fill_in "$main" 90 18 localhost            # Edit1, the server: this machine's test server
fill_in "$main" 228 18 orv                 # Edit2
fill_in "$main" 345 18 navlook-test        # Edit3
fill_in "$main" 157 85 PC                  # Edit6, part of the machine name
click_in "$main" 300 432                   # 搜索
wait_for_pane "$main" 300 250 "$(printf '%s\n' "连接成功" "查询结果：2 条" \
    "日期：2007-03-16 09:00:00 - 机器名：PC-B01 - 网址：http://www.example.com/mail" \
    "日期：2007-03-17 12:00:00 - 机器名：PC-A01 - 网址：http://www.example.com/about")"
grep -q libmariadb "/proc/$pid/maps" || fail "the client library is not loaded"
import -window "$main" "$shots/main.png"

click_in "$main" 523 432                   # 说明
about=$(wait_for_window "$pid" '^关于$') || fail "the About window did not appear"
transient=$(xprop -id "$about" WM_TRANSIENT_FOR | grep -o '0x[0-9a-f]*$' || true)
[ -n "$transient" ] && [ $((transient)) -eq "$main" ] ||
    fail "the About window is not transient for the main window (${transient:-none})"
active() { xprop -root _NET_ACTIVE_WINDOW | grep -o '0x[0-9a-f]*$'; }
topmost() { xprop -root _NET_CLIENT_LIST_STACKING | grep -o '0x[0-9a-f]*$'; }
for _ in $(seq 1 100); do [ $(($(active))) -eq "$about" ] && break; sleep 0.2; done
[ $(($(active))) -eq "$about" ] || fail "the About window is not the active window"
[ $(($(topmost))) -eq "$about" ] || fail "the About window is not in front"
[ "$(frame_of "$about" | cut -d' ' -f1,2)" = "566 394" ] ||
    fail "the About window's frame is at $(frame_of "$about"), not at its designed 566 394"
import -window "$about" "$shots/about.png"

# Minimised, the About window goes down with its owner and comes back with it.
wm_state() { xprop -id "$1" WM_STATE | awk '/window state/ {print $NF}'; }
xdotool windowminimize "$about"
for _ in $(seq 1 100); do [ "$(wm_state "$about")" = Iconic ] && break; sleep 0.2; done
[ "$(wm_state "$about")" = Iconic ] || fail "the About window did not minimise"
xdotool windowactivate "$main"
for _ in $(seq 1 100); do [ $(($(active))) -eq "$main" ] && break; sleep 0.2; done
[ "$(wm_state "$main")" = Normal ] && [ "$(wm_state "$about")" = Normal ] ||
    fail "the windows did not come back: main $(wm_state "$main"), About $(wm_state "$about")"
# 说明 brings it to the front again. The application hears of the restore a moment after
# the window manager did it, and a click before that finds the window still minimised:
# clicked again until it comes.
for _ in $(seq 1 20); do
    click_in "$main" 523 432
    for _ in $(seq 1 5); do [ $(($(active))) -eq "$about" ] && break 2; sleep 0.2; done
done
[ $(($(active))) -eq "$about" ] && [ $(($(topmost))) -eq "$about" ] ||
    fail "说明 did not bring the About window to the front"

# Closing the main window ends the application, also with the About window open.
close_and_wait "$pid" "$main"
pid=""

scaled() { awk -v v="$1" -v s="$2" 'BEGIN {printf "%d", v * s}'; }
# Scaled, the designed positions lie partly off this screen: each window must be moved
# just within it.
for scale in 1.5 2; do
    QT_SCALE_FACTOR=$scale "$NAVLOOK_BIN_DIR/navlook" & pid=$!
    main=$(wait_for_window "$pid" '^NAVLOOK - ORV - ') || fail "at $scale: no main window"
    main_frame=$(frame_of "$main")
    frame_within_screen "$main_frame" "$screen_width" "$screen_height"
    click_in "$main" "$(scaled 523 "$scale")" "$(scaled 432 "$scale")" # 说明
    about=$(wait_for_window "$pid" '^关于$') || fail "at $scale: no About window"
    about_frame=$(frame_of "$about")
    frame_within_screen "$about_frame" "$screen_width" "$screen_height"
    echo "scale $scale: main window frame $main_frame, About window frame $about_frame"
    close_and_wait "$pid" "$main"
    pid=""
done
echo "PASS: screenshots in $shots"
