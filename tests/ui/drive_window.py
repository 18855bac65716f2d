#!/usr/bin/python3
"""Drives the real main window through the accessibility bus (AT-SPI), as a screen
reader user's tools do: finds each box by its accessible name, sets texts, presses a
button and waits for the result pane to hold the expected lines.

usage: drive_window.py NAME=TEXT ... --press NAME --expect LINE ...
"""
import sys
import time

import pyatspi

EDIT_BOXES = ["服务器IP", "用户名", "密码", "显示行数", "日期", "机器名", "网址(包含)",
              "IP地址", "MAC地址"]


def fail(message):
    sys.exit("FAIL: " + message)


def main_window():
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline:
        for app in pyatspi.Registry.getDesktop(0):
            if app is None or app.name != "navlook":
                continue
            for window in app:
                if window is not None and window.name.startswith("NAVLOOK - ORV - "):
                    return window
        time.sleep(0.25)
    fail("the main window did not appear on the accessibility bus")


def controls(window):
    found = {}

    def walk(node):
        for child in node:
            if child is None:
                continue
            found.setdefault(child.name, child)
            walk(child)

    walk(window)
    return found


def parse(arguments):
    texts, press, expect = [], None, []
    i = 0
    while i < len(arguments):
        if arguments[i] == "--press":
            press = arguments[i + 1]
            i += 2
        elif arguments[i] == "--expect":
            expect.append(arguments[i + 1])
            i += 2
        else:
            name, _, text = arguments[i].partition("=")
            texts.append((name, text))
            i += 1
    return texts, press, expect


def main():
    texts, press, expect = parse(sys.argv[1:])
    found = controls(main_window())
    missing = [name for name in EDIT_BOXES + ["高级检索", "查询结果", press] if name not in found]
    if missing:
        fail("no control is named " + ", ".join(missing))

    for name, text in texts:
        found[name].queryEditableText().setTextContents(text)
    action = found[press].queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    if "Press" not in names:
        fail(press + " offers no press action, only " + ", ".join(names))
    action.doAction(names.index("Press"))

    pane = found["查询结果"].queryText()
    wanted = "\n".join(expect)
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline:
        # Qt gives the pane's line and paragraph breaks as the Unicode separators.
        held = pane.getText(0, -1).replace("\u2028", "\n").replace("\u2029", "\n")
        if held == wanted:
            return
        time.sleep(0.25)
    fail("the pane holds:\n%s\nexpected:\n%s" % (held, wanted))


if __name__ == "__main__":
    main()
