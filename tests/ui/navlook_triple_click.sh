#!/usr/bin/env bash
# A triple-click in the real window's pane, on a small desktop, as a person makes one:
# one line of a listing is selected, copied and offered as the X selection, not the
# paragraph of many lines that holds it in the pane.
#   navlook_triple_click.sh FILLED_PANE_WINDOW
set -euo pipefail

filled=${1:?usage: navlook_triple_click.sh FILLED_PANE_WINDOW}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/x_desktop.sh"

if [ -z "${NAVLOOK_E2E_DISPLAY_READY:-}" ]; then
    require_tools xvfb-run xdotool xclip xprop xwininfo openbox
    export NAVLOOK_E2E_DISPLAY_READY=1
    exec timeout 100 xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi

begin_desktop
"$filled" 200 >/dev/null & pid=$!
main=$(wait_for_window "$pid" '^NAVLOOK - ORV - ') || fail "the main window did not appear"
line='^日期：2007-03-17 12:00:00 - 机器名：PC-1[0-9]* - 网址：http://www.example.com/news/article.asp\?id=[0-9]+$'
copied="" selected=""
# Clicked again until the window takes the clicks (it may still be settling on its place).
for _ in $(seq 1 10); do
    xdotool mousemove --window "$main" 200 160 click --repeat 3 --delay 60 1
    sleep 0.3
    selected=$(timeout 5 xclip -o -selection primary 2>/dev/null || true)
    xdotool key --clearmodifiers ctrl+c
    sleep 0.3
    copied=$(timeout 5 xclip -o -selection clipboard 2>/dev/null || true)
    [[ $copied =~ $line ]] && break
    sleep 0.5
done
[[ $copied =~ $line ]] || fail "a triple-click copied:
$copied"
[ "$copied" = "$selected" ] || fail "the X selection holds:
$selected
and the copy:
$copied"
close_and_wait "$pid" "$main"
pid=""
echo "PASS"
