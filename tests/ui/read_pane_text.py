#!/usr/bin/python3
"""Asks the result pane of an application on the accessibility bus for its whole text,
as a screen reader may, and checks that the application answers and stays on the bus;
on the way, that its top-level windows are frames. Then empties the pane with 清除结果
while listening to its text-changed notices, as a screen reader does: the application
stays on the bus and no notice carries more than MAX_NOTICE_BYTES of text.

usage: read_pane_text.py APPLICATION_NAME MAX_CHARACTERS MAX_NOTICE_BYTES
Prints the pane's character count and the length of the text one call gave.
"""
import sys
import time

import pyatspi
from gi.repository import GLib


# How long a wait may go on before it counts as a failure. Loose: on a busy machine a
# window that holds a million lines answers slowly, above all right after it changed
# them, and it is still there.
BOUND_SECONDS = 60


def fail(message):
    sys.exit("FAIL: " + message)


def find_application(name, wait=BOUND_SECONDS):
    deadline = time.monotonic() + wait
    while time.monotonic() < deadline:
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.name == name:
                return app
        time.sleep(0.25)
    return None


def find_control(app, name):
    def walk(node):
        for child in node:
            if child is None:
                continue
            if child.name == name:
                return child
            found = walk(child)
            if found is not None:
                return found
        return None
    return walk(app)


class Notices:
    """The pane's text-changed notices, as a screen reader gets them."""

    def __init__(self):
        self.count = 0
        self.largest = 0
        pyatspi.Registry.registerEventListener(self.take, "object:text-changed")

    def take(self, event):
        if event.source is None or event.source.name != "查询结果":
            return
        self.count += 1
        text = event.any_data if isinstance(event.any_data, str) else ""
        self.largest = max(self.largest, len(text.encode("utf-8")))

    def pump(self):
        context = GLib.MainContext.default()
        while context.pending():
            context.iteration(False)


def main():
    name, limit, notice_limit = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    app = find_application(name)
    if app is None:
        fail(name + " is not on the accessibility bus")
    roles = [window.getRoleName() for window in app if window is not None]
    if not roles or any(role != "frame" for role in roles):
        fail("the windows' roles are %s, not frame" % roles)
    pane = find_control(app, "查询结果")
    if pane is None:
        fail("no pane named 查询结果")
    text = pane.queryText()
    count = text.characterCount
    try:
        whole = text.getText(0, -1)
    except Exception as error:  # the bus's own error, as the reader gets it
        fail("the pane's whole text: %s" % error)
    if len(whole) > limit:
        fail("one call gave %d characters, more than %d" % (len(whole), limit))
    # Still on the bus, and still answering.
    app = find_application(name)
    if app is None:
        fail(name + " left the accessibility bus")
    pane = find_control(app, "查询结果")
    if pane is None or pane.queryText().characterCount != count:
        fail(name + " no longer answers for its pane")
    tail = pane.queryText().getText(count - 10, count)
    print("count %d, one call %d, tail %r" % (count, len(whole), tail))

    # Emptied by 清除结果, the pane tells the bus of the removal, and all goes on.
    notices = Notices()
    clear = find_control(app, "清除结果").queryAction()
    clear.doAction([clear.getName(i) for i in range(clear.nActions)].index("Press"))
    deadline = time.monotonic() + BOUND_SECONDS
    while pane.queryText().characterCount != 0:
        if time.monotonic() > deadline:
            fail("the pane was not emptied")
        time.sleep(0.25)
    notices.pump()
    if find_application(name) is None:
        fail(name + " left the accessibility bus after the pane was emptied")
    pane = find_control(find_application(name), "查询结果")
    if pane is None or pane.queryText().characterCount != 0:
        fail(name + " no longer answers for its pane after it was emptied")
    if notices.largest > notice_limit:
        fail("a notice carried %d bytes of text, more than %d" % (notices.largest, notice_limit))
    print("emptied: %d notices, the largest %d bytes" % (notices.count, notices.largest))


if __name__ == "__main__":
    main()
