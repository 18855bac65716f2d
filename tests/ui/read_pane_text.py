#!/usr/bin/python3
"""Asks the result pane of an application on the accessibility bus for its whole text,
as a screen reader may, and checks that the application answers and stays on the bus;
on the way, that its top-level windows are frames.

usage: read_pane_text.py APPLICATION_NAME MAX_CHARACTERS
Prints the pane's character count and the length of the text one call gave.
"""
import sys
import time

import pyatspi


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


def main():
    name, limit = sys.argv[1], int(sys.argv[2])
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
    clear = find_control(app, "清除结果").queryAction()
    clear.doAction([clear.getName(i) for i in range(clear.nActions)].index("Press"))
    deadline = time.monotonic() + BOUND_SECONDS
    while pane.queryText().characterCount != 0:
        if time.monotonic() > deadline:
            fail("the pane was not emptied")
        time.sleep(0.25)
    if find_application(name) is None:
        fail(name + " left the accessibility bus after the pane was emptied")


if __name__ == "__main__":
    main()
