#!/usr/bin/python3
"""Waits until the result pane of an application on the accessibility bus shows a text,
read as a screen reader reads it, where a line too long for the pane shows cut: its
first CUT_CHARACTERS characters, then the mark "… [截断：整行 N 字节]" with the whole
line's length in bytes of UTF-8.

usage: wait_for_pane_text.py APPLICATION_NAME WHOLE_TEXT_FILE CUT_CHARACTERS
Fails, with what the pane showed, when the text does not show within a loose bound.
"""
import sys
import time

from read_pane_text import fail, find_application, find_control

# Loose: only to show that the wait ends; a window that lays out a huge line again at
# each paint had not shown 20 MB after 3 minutes.
BOUND_SECONDS = 60


def shown(line, cut):
    # No character of the tests' lines lies beyond the 16 bits of one UTF-16 code unit,
    # in which the pane counts.
    if len(line) <= cut:
        return line
    return line[:cut] + "… [截断：整行 {:,} 字节]".format(len(line.encode("utf-8")))


def plain(text):
    # Lines within one paragraph of the pane are apart by line separators.
    return text.replace("\u2028", "\n").replace("\u2029", "\n")


def describe(text):
    lines = text.split("\n")
    return "%d lines: %s" % (len(lines), " | ".join(
        line if len(line) < 200 else "%s…%s (%d characters)" % (line[:80], line[-80:], len(line))
        for line in lines))


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    name, cut = sys.argv[1], int(sys.argv[3])
    with open(sys.argv[2], encoding="utf-8") as whole:
        expected = "\n".join(shown(line, cut) for line in whole.read().split("\n"))
    deadline = time.monotonic() + BOUND_SECONDS
    app = find_application(name)
    if app is None:
        fail(name + " is not on the accessibility bus")
    pane = find_control(app, "查询结果")
    if pane is None:
        fail("no pane named 查询结果")
    while True:
        now = plain(pane.queryText().getText(0, -1))
        if now == expected:
            break
        if time.monotonic() > deadline:
            fail("the pane did not show within %d s what was expected; it shows %s\nexpected %s" %
                 (BOUND_SECONDS, describe(now), describe(expected)))
        time.sleep(0.25)


if __name__ == "__main__":
    main()
