#!/usr/bin/env bash
# The real navlook on Qt's native Wayland platform under a headless compositor (weston):
# it opens, a search driven through the accessibility bus fills the pane, and a
# screenshot of the compositor's screen lands in the folder given. The compositor
# places the windows. Skipped only where weston cannot run.
set -euo pipefail

shots=${1:?usage: navlook_wayland.sh SCREENSHOT_DIR}
here=$(cd "$(dirname "$0")" && pwd)
fail() { echo "FAIL: $*" >&2; exit 1; }

if ! command -v weston >/dev/null; then
    echo "SKIP: weston is not installed"
    exit 77
fi
for tool in weston-screenshooter dbus-run-session dbus-send; do
    command -v "$tool" >/dev/null || fail "$tool is not installed"
done
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || fail "python3-pyatspi is not installed"

work=$(mktemp -d)
weston_pid=""
trap '[ -n "$weston_pid" ] && kill "$weston_pid" 2>/dev/null; rm -rf "$work"' EXIT
mkdir -p "$shots" "$work/runtime" "$work/config" "$work/services"
chmod 700 "$work/runtime"
export XDG_RUNTIME_DIR=$work/runtime
export XDG_CONFIG_HOME=$work/config # never the user's own settings
unset DISPLAY QT_SCALE_FACTOR

# --debug lets a client take screenshots; pixman gives the headless screen real pixels.
socket=navlook-test
weston --backend=headless-backend.so --use-pixman --width=1280 --height=1024 \
    --socket="$socket" --idle-time=0 --no-config --debug >"$work/weston.log" 2>&1 &
weston_pid=$!
for _ in $(seq 1 100); do
    [ -S "$XDG_RUNTIME_DIR/$socket" ] && break
    kill -0 "$weston_pid" 2>/dev/null || break
    sleep 0.1
done
if [ ! -S "$XDG_RUNTIME_DIR/$socket" ]; then
    echo "SKIP: weston cannot run on this machine: $(tail -n 3 "$work/weston.log" | tr '\n' ' ')"
    exit 77
fi
export WAYLAND_DISPLAY=$socket

# A private session bus that offers only the accessibility bus, so that nothing else
# (the keyring among them) is started on its behalf.
cp /usr/share/dbus-1/services/org.a11y.Bus.service "$work/services/"
cat >"$work/session.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=$work</listen>
  <auth>EXTERNAL</auth>
  <servicedir>$work/services</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF

cat >"$work/session.sh" <<'SESSION'
set -euo pipefail
# The accessibility bus runs before the application looks for it.
dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null
QT_QPA_PLATFORM=wayland QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$NAVLOOK_BIN_DIR/navlook" &
pid=$!
trap 'kill "$pid" 2>/dev/null || true' EXIT
status=0
timeout 60 /usr/bin/python3 "$1/drive_window.py" 服务器IP=localhost 用户名=orv 密码=navlook-test \
    机器名=PC --press 搜索 --expect 连接成功 --expect "查询结果：2 条" \
    --expect "日期：2007-03-16 09:00:00 - 机器名：PC-B01 - 网址：http://www.example.com/mail" \
    --expect "日期：2007-03-17 12:00:00 - 机器名：PC-A01 - 网址：http://www.example.com/about" ||
    status=$?
[ "$status" -eq 0 ] || exit "$status"
kill -0 "$pid" 2>/dev/null || { echo "FAIL: navlook ended early" >&2; exit 1; }
sleep 0.5 # the pane's new lines reach the screen
(cd "$2" && timeout 20 weston-screenshooter)
SESSION
dbus-run-session --config-file="$work/session.conf" -- bash "$work/session.sh" "$here" "$work" 2> \
    >(grep -v -e 'Failed to set fd limit' -e 'Activating service' -e 'Successfully activated' \
          -e 'SpiRegistry daemon' >&2)
shot=$(ls "$work"/wayland-screenshot-*.png 2>/dev/null | head -1)
[ -n "$shot" ] || fail "weston-screenshooter saved no screenshot"
mv "$shot" "$shots/wayland.png"
echo "PASS: screenshot in $shots/wayland.png"
