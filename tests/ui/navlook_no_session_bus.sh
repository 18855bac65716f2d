#!/usr/bin/env bash
# The real navlook started from a clean environment, with no session bus: neither Qt
# nor the keyring look-up may launch one, so no process of its own outlives it (the bus
# library would otherwise autolaunch a dbus-daemon through dbus-launch, which stays).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
source "$here/x_desktop.sh"

if [ -z "${NAVLOOK_E2E_DISPLAY_READY:-}" ]; then
    require_tools xvfb-run xdotool xprop xwininfo openbox
    export NAVLOOK_E2E_DISPLAY_READY=1
    exec timeout 100 xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi

begin_desktop
home=$(mktemp -d)
trap 'rm -rf "$home" "$XDG_CONFIG_HOME"; [ -n "$pid" ] && kill "$pid" 2>/dev/null;
      kill "${window_manager:-}" 2>/dev/null || true' EXIT
# Every process that navlook starts inherits the mark, and so can be found afterwards.
mark=navlook-no-bus-$$-$RANDOM
env -i PATH=/usr/bin:/bin HOME="$home" DISPLAY="$DISPLAY" XAUTHORITY="${XAUTHORITY:-}" \
    XDG_CONFIG_HOME="$XDG_CONFIG_HOME" NAVLOOK_TEST_MARK="$mark" "$NAVLOOK_BIN_DIR/navlook" & pid=$!
main=$(wait_for_window "$pid" '^NAVLOOK - ORV - ') || fail "the main window did not appear"
sleep 1 # what Qt starts, it starts while the window opens
close_and_wait "$pid" "$main"
pid=""
sleep 1
left=()
for process in /proc/[0-9]*; do
    [ -r "$process/environ" ] || continue
    if tr '\0' '\n' <"$process/environ" 2>/dev/null | grep -qx "NAVLOOK_TEST_MARK=$mark"; then
        left+=("$(tr '\0' ' ' <"$process/cmdline")")
        kill "${process#/proc/}" 2>/dev/null || true
    fi
done
[ ${#left[@]} -eq 0 ] || fail "left behind: ${left[*]}"
echo "PASS"
