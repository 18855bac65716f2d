# What the tests of the real window under a virtual X server share; sourced, not run.
# The window manager gives the windows real frames, stacking and focus, as a desktop does.

fail() { echo "FAIL: $*" >&2; exit 1; }

# Skips the test (ctest's code 77) when one of the tools is missing.
require_tools() {
    local tool
    for tool in "$@"; do
        if ! command -v "$tool" >/dev/null; then
            echo "SKIP: $tool is not installed"
            exit 77
        fi
    done
}

# Loosely bounded (on a machine busy with the other suites it once was not up within 10 s),
# and a manager that exits is reported at once, with what it said.
start_window_manager() {
    local log
    log=$(mktemp)
    openbox --sm-disable >/dev/null 2>"$log" &
    window_manager=$!
    local _
    for _ in $(seq 1 300); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && { rm -f "$log"; return 0; }
        kill -0 "$window_manager" 2>/dev/null || break
        sleep 0.1
    done
    local said
    said=$(head -c 2000 "$log")
    rm -f "$log"
    fail "the window manager did not start${said:+: $said}"
}

# Inside the virtual X server: a settings folder of the test's own, no session bus, the
# window manager; navlook's process ($pid, set by the caller) and the manager are ended
# on the way out.
begin_desktop() {
    export QT_QPA_PLATFORM=xcb
    XDG_CONFIG_HOME=$(mktemp -d) # never the user's own settings
    export XDG_CONFIG_HOME
    unset DBUS_SESSION_BUS_ADDRESS QT_SCALE_FACTOR
    pid=""
    trap 'rm -rf "$XDG_CONFIG_HOME"; [ -n "$pid" ] && kill "$pid" 2>/dev/null; kill "${window_manager:-}" 2>/dev/null || true' EXIT
    start_window_manager
}

# The first visible window of process $1 whose name matches $2, waited for.
wait_for_window() {
    local pid=$1 name=$2 _ w
    for _ in $(seq 1 120); do
        for w in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
            [[ "$(xdotool getwindowname "$w" 2>/dev/null)" =~ $name ]] && { echo "$w"; return 0; }
        done
        sleep 0.25
    done
    return 1
}

# "left top width height" of the frame that the window manager put around window $1,
# once two looks a moment apart agree.
frame_of() {
    local window=$1 previous="" current _ x y w h extents left right top bottom
    for _ in $(seq 1 40); do
        read -r x y w h < <(xwininfo -id "$window" | awk '
            /Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
            /^  Width/ {w=$NF} /^  Height/ {h=$NF} END {print x, y, w, h}')
        extents=$(xprop -id "$window" _NET_FRAME_EXTENTS | grep -o '[0-9][0-9, ]*$' | tr -d ,)
        if [ -n "$extents" ]; then
            read -r left right top bottom <<<"$extents"
            current="$((x - left)) $((y - top)) $((w + left + right)) $((h + top + bottom))"
            [ "$current" = "$previous" ] && { echo "$current"; return 0; }
            previous=$current
        fi
        sleep 0.25
    done
    fail "window $window got no steady frame"
}

# Fails unless the frame "left top width height" lies within a screen of $2 x $3.
frame_within_screen() {
    local left top width height
    read -r left top width height <<<"$1"
    [ "$left" -ge 0 ] && [ "$top" -ge 0 ] && [ $((left + width)) -le "$2" ] &&
        [ $((top + height)) -le "$3" ] || fail "frame $1 runs off the $2x$3 screen"
}

# Clicks at a position in window $1's client area.
click_in() { xdotool mousemove --window "$1" "$2" "$3" click 1; sleep 0.2; }

# Replaces the text of the edit box at a position in window $1.
fill_in() {
    click_in "$1" "$2" "$3"
    xdotool key --clearmodifiers ctrl+a
    if [ -n "$4" ]; then xdotool type --delay 15 -- "$4"; else xdotool key BackSpace; fi
}

# Waits until the result pane of window $1, at the position given, holds text $4; read
# back through the clipboard, as a user copies it.
wait_for_pane() {
    local window=$1 x=$2 y=$3 expected=$4 copied="" _
    for _ in $(seq 1 60); do
        click_in "$window" "$x" "$y"
        xdotool key --clearmodifiers ctrl+a ctrl+c
        sleep 0.3
        copied=$(timeout 5 xclip -o -selection clipboard 2>/dev/null || true)
        [ "$copied" = "$expected" ] && return 0
        sleep 0.5
    done
    fail "the pane holds:
$copied
expected:
$expected"
}

# Waits (loosely) for process $1 to end, and fails unless it ended with status 0; $2
# says after what, for the message.
wait_for_end() {
    local _ status=0
    for _ in $(seq 1 80); do
        kill -0 "$1" 2>/dev/null || break
        sleep 0.25
    done
    kill -0 "$1" 2>/dev/null && fail "navlook still runs${2:+ $2}"
    wait "$1" || status=$?
    [ "$status" -eq 0 ] || fail "navlook ended with status $status"
}

# Asks window $2 of process $1 to close, as its close box does, and waits for the
# process to end with status 0.
close_and_wait() {
    python3 "$(dirname "${BASH_SOURCE[0]}")/close_window.py" "$2"
    wait_for_end "$1" "after its main window was closed"
}

# Runs the script again (its path and arguments follow) in a network namespace of its
# own, where only the loopback is up, inside a virtual X server, for at most $1 seconds;
# skips where no namespace can be made.
rerun_in_network_namespace() {
    local seconds=$1 candidate namespace=()
    shift
    for candidate in "unshare -n" "unshare -r -n"; do
        if $candidate true 2>/dev/null; then read -r -a namespace <<<"$candidate"; break; fi
    done
    if [ ${#namespace[@]} -eq 0 ]; then
        echo "SKIP: this machine lets no process make a network namespace"
        exit 77
    fi
    export NAVLOOK_E2E_DISPLAY_READY=1
    exec "${namespace[@]}" sh -c 'ip link set lo up &&
        exec timeout "$0" xvfb-run -a -s "-screen 0 1280x1024x24" "$@"' "$seconds" "$@"
}
