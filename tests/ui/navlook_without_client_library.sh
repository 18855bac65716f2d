#!/usr/bin/env bash
# The real navlook on a machine whose client library cannot be opened: in a mount
# namespace of its own, where an empty file covers libmariadb.so.3. The window opens,
# and a search writes that it could not connect and the count -1.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
source "$here/x_desktop.sh"

if [ -z "${NAVLOOK_E2E_DISPLAY_READY:-}" ]; then
    require_tools xvfb-run xdotool xclip xprop xwininfo openbox unshare
    # root makes a mount namespace directly; anyone else in a user namespace of their own
    namespace=()
    for candidate in "unshare -m" "unshare -r -m"; do
        if $candidate true 2>/dev/null; then read -r -a namespace <<<"$candidate"; break; fi
    done
    if [ ${#namespace[@]} -eq 0 ]; then
        echo "SKIP: this machine lets no process make a mount namespace (unshare -m, unshare -r -m)"
        exit 77
    fi
    # The whole cache first: awk leaving early would end ldconfig with SIGPIPE, which
    # pipefail turns into a silent failure.
    cache=$(/sbin/ldconfig -p)
    library=$(awk '$1 == "libmariadb.so.3" && /x86-64/ {print $NF; exit}' <<<"$cache")
    [ -n "$library" ] || fail "libmariadb.so.3 is not installed"
    export NAVLOOK_E2E_DISPLAY_READY=1 NAVLOOK_NAMESPACE="${namespace[*]}"
    export NAVLOOK_HIDDEN_LIBRARY=$(readlink -f "$library")
    exec timeout 100 xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi

begin_desktop

# unshare runs the shell in the same process, which becomes navlook: $! is navlook.
$NAVLOOK_NAMESPACE sh -c 'mount --bind /dev/null "$1" && exec "$2"' sh \
    "$NAVLOOK_HIDDEN_LIBRARY" "$NAVLOOK_BIN_DIR/navlook" 2> >(tee "$XDG_CONFIG_HOME/said" >&2) & pid=$!
main=$(wait_for_window "$pid" '^NAVLOOK - ORV - ') || fail "the main window did not appear"

fill_in "$main" 90 18 localhost            # Edit1: this machine, whatever answers there
click_in "$main" 300 432                   # 搜索
# The reason in the pane is the library's report that starts the record.
report=$(sed -n 's/^navlook: \(client library .*\)$/\1/p' "$XDG_CONFIG_HOME/said" | head -n 1)
[ -n "$report" ] || fail "no report of the client library on record"
wait_for_pane "$main" 300 250 "$(printf '%s\n' "连接失败" "查询结果：-1 条" "原因：connect: $report")"
if grep -q libmariadb "/proc/$pid/maps"; then fail "the client library was loaded after all"; fi
close_and_wait "$pid" "$main"
pid=""
echo "PASS"
