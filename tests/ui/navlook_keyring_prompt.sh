#!/usr/bin/env bash
# The real navlook on a small desktop with a locked keyring, whose own prompter (GNOME
# Keyring's) shows the unlock prompt: the main window shows while the prompt waits for
# its answer; answered, the password box holds the keyring's password, with which a
# search logs in. A prompt cancelled is put on record as dismissed, and closing the
# window while its prompt is up withdraws the prompt.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
source "$here/x_desktop.sh"
prompter=/usr/libexec/gcr-prompter

if [ -z "${NAVLOOK_E2E_DISPLAY_READY:-}" ]; then
    require_tools xvfb-run xdotool xclip xprop xwininfo openbox
    [ -x "$prompter" ] || { echo "SKIP: $prompter is not installed"; exit 77; }
    export NAVLOOK_E2E_DISPLAY_READY=1
    exec timeout 150 xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi
if [ -z "${NAVLOOK_TEST_KEYRING:-}" ]; then
    begin_desktop
    status=0
    "$here/../platform/with-keyring" --display "$0" "$@" || status=$?
    exit "$status"
fi

# Inside the keyring's session, on the desktop that the outer run made.
pid="" log=$(mktemp)
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -f "$log"' EXIT
printf navlook-test | secret-tool store --label='NAVLOOK password' service navlook user orv
lock_keyring() {
    dbus-send --session --print-reply=literal --dest=org.freedesktop.secrets \
        /org/freedesktop/secrets org.freedesktop.Secret.Service.Lock \
        array:objpath:/org/freedesktop/secrets/collection/login >/dev/null
}
prompt_title='^Unlock Login Keyring$'
prompt_window() {
    local _ w
    for _ in $(seq 1 120); do
        w=$(xdotool search --onlyvisible --name "$prompt_title" 2>/dev/null | head -1)
        [ -n "$w" ] && { echo "$w"; return 0; }
        sleep 0.25
    done
    return 1
}
prompt_gone() {
    local _
    for _ in $(seq 1 80); do
        [ -z "$(xdotool search --onlyvisible --name "$prompt_title" 2>/dev/null)" ] && return 0
        sleep 0.25
    done
    return 1
}
# navlook with the keyring locked; sets $pid and $main once both its window and the
# keyring's prompt are up.
open_with_locked_keyring() {
    lock_keyring
    "$NAVLOOK_BIN_DIR/navlook" 2>"$log" & pid=$!
    prompt=$(prompt_window) || fail "the keyring's unlock prompt did not appear"
    main=$(wait_for_window "$pid" '^NAVLOOK - ORV - ') ||
        fail "the main window did not show while the unlock prompt waited"
    xdotool search --onlyvisible --name "$prompt_title" | grep -qx "$prompt" ||
        fail "the unlock prompt went before it was answered"
    ! grep -q keyring "$log" || fail "the keyring answered before its prompt did: $(cat "$log")"
}

# Answered: the box gets the password, and a search without typing one logs in. The
# answer reaches the box a moment after the prompt goes: searched again until it has.
open_with_locked_keyring
xdotool windowactivate "$prompt" 2>/dev/null || true
xdotool type --delay 20 throwaway
xdotool key Return
prompt_gone || fail "the unlock prompt stayed after it was answered"
fill_in "$main" 90 18 localhost # Edit1, the server: this machine's test server
fill_in "$main" 157 85 PC       # Edit6, part of the machine name
expected=$(printf '%s\n' "连接成功" "查询结果：2 条" \
    "日期：2007-03-16 09:00:00 - 机器名：PC-B01 - 网址：http://www.example.com/mail" \
    "日期：2007-03-17 12:00:00 - 机器名：PC-A01 - 网址：http://www.example.com/about")
copied=""
for _ in $(seq 1 20); do
    click_in "$main" 70 432  # 清除结果
    click_in "$main" 300 432 # 搜索
    click_in "$main" 300 250
    xdotool key --clearmodifiers ctrl+a ctrl+c
    sleep 0.3
    copied=$(timeout 5 xclip -o -selection clipboard 2>/dev/null || true)
    [ "$copied" = "$expected" ] && break
    sleep 0.5
done
[ "$copied" = "$expected" ] || fail "the search with the keyring's password wrote:
$copied
and standard error: $(cat "$log")"
! grep -q keyring "$log" || fail "navlook said: $(cat "$log")"
close_and_wait "$pid" "$main"
pid=""

# Cancelled: the box stays empty, and the record says the prompt was dismissed.
open_with_locked_keyring
xdotool windowactivate "$prompt" 2>/dev/null || true
xdotool key Escape
prompt_gone || fail "the unlock prompt stayed after it was cancelled"
said=""
for _ in $(seq 1 80); do
    said=$(cat "$log")
    [[ $said == *"no password from the keyring"* ]] && break
    sleep 0.25
done
[[ $said == *"navlook: no password from the keyring: the keyring stayed locked: its unlock prompt was dismissed"* ]] ||
    fail "after the prompt was cancelled, navlook said: $said"
close_and_wait "$pid" "$main"
pid=""

# Closed while the prompt is up: navlook ends, and its prompt goes with it.
open_with_locked_keyring
close_and_wait "$pid" "$main"
pid=""
prompt_gone || fail "the unlock prompt stayed after navlook had ended"
echo "PASS"
