#!/usr/bin/python3
"""Asks an X window whether its application still handles its events, as a desktop does.

usage: window_alive.py ping WINDOW COUNT
           sends COUNT _NET_WM_PING messages, one after the other, and waits for each
           answer; prints the longest wait in milliseconds
       window_alive.py cover WINDOW
           covers the window with one of a colour it never shows, uncovers it, and waits
           until the window has painted the uncovered part again as it was before
Fails, with what it saw, when an answer or the paint does not come within a loose bound.
"""
import select
import sys
import time

from Xlib import X, display
from Xlib.protocol import event

# How long an answer may take before it counts as never coming. Loose: a machine busy
# with other suites may be slow, but a window that does not handle its events at all
# never answers.
BOUND_SECONDS = 5
COVER_PIXEL = 0xFF00FF  # magenta: nothing in the window is


def fail(message):
    sys.exit("FAIL: " + message)


def ping(d, window, count):
    root = d.screen().root
    # The answer goes to the root window: Qt sends it to whoever listens for the root's
    # structure (or redirects its substructure, as the window manager does).
    root.change_attributes(event_mask=X.StructureNotifyMask | X.SubstructureNotifyMask)
    protocols = d.intern_atom("WM_PROTOCOLS")
    net_wm_ping = d.intern_atom("_NET_WM_PING")
    longest = 0.0
    for i in range(count):
        stamp = 1000 + i  # tells our pings from the window manager's
        message = event.ClientMessage(window=window, client_type=protocols,
                                      data=(32, [net_wm_ping, stamp, window.id, 0, 0]))
        sent = time.monotonic()
        window.send_event(message, event_mask=0)
        d.flush()
        while True:
            left = BOUND_SECONDS - (time.monotonic() - sent)
            if left <= 0:
                fail("ping %d was not answered within %d s" % (i + 1, BOUND_SECONDS))
            if d.pending_events() == 0:
                select.select([d], [], [], min(left, 0.05))
                continue
            answer = d.next_event()
            if (answer.type == X.ClientMessage and answer.client_type == protocols and
                    answer.data[1][0] == net_wm_ping and answer.data[1][1] == stamp):
                longest = max(longest, time.monotonic() - sent)
                break
        time.sleep(0.2)
    print("%.1f" % (longest * 1000))


def image_of(d, window):
    geometry = window.get_geometry()
    return window.get_image(0, 0, geometry.width, geometry.height, X.ZPixmap, 0xFFFFFFFF).data


def has_cover_pixel(data):
    cover = bytes([COVER_PIXEL & 0xFF, (COVER_PIXEL >> 8) & 0xFF, (COVER_PIXEL >> 16) & 0xFF])
    return any(data[i:i + 3] == cover for i in range(0, len(data), 4))


def cover(d, window):
    before = image_of(d, window)
    if has_cover_pixel(before):
        fail("the window shows the covering colour already")
    screen = d.screen()
    geometry = window.get_geometry()
    place = window.translate_coords(screen.root, 0, 0)
    # Override-redirect: the window manager neither frames it nor gives it the focus.
    lid = screen.root.create_window(-place.x, -place.y, geometry.width, geometry.height, 0,
                                    screen.root_depth, background_pixel=COVER_PIXEL,
                                    override_redirect=True)
    lid.map()
    d.sync()
    time.sleep(0.5)
    lid.destroy()
    d.sync()
    deadline = time.monotonic() + BOUND_SECONDS
    while True:
        now = image_of(d, window)
        if now == before:
            return
        if time.monotonic() > deadline:
            fail("the uncovered window was not painted again within %d s%s" %
                 (BOUND_SECONDS, " (it still shows the cover)" if has_cover_pixel(now) else ""))
        time.sleep(0.05)


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    d = display.Display()
    window = d.create_resource_object("window", int(sys.argv[2], 0))
    if sys.argv[1] == "ping":
        ping(d, window, int(sys.argv[3]))
    elif sys.argv[1] == "cover":
        cover(d, window)
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
