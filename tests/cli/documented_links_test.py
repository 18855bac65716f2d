#!/usr/bin/env python3
# The README and the reference pages of doc/ link to each other: every relative link
# reaches a file of the tree and, with an #anchor, one of that page's headings as the
# code forge names it, and every page of doc/ is linked from the README. A page renamed,
# a heading reworded or a section moved without its links fails here.
import os
import re
import sys
import tempfile
import unittest

SOURCE_DIR = os.environ.get("NAVLOOK_SOURCE_DIR")

FENCE = re.compile(r"^\s*(```|~~~)")
CODE_SPAN = re.compile(r"(`+)(?:(?!\1).)+?\1", re.DOTALL)
LINK = re.compile(r"\[[^\]]*\]\(([^)\s]+)(?:\s+\"[^\"]*\")?\)")
HEADING = re.compile(r"^(#{1,6})\s+(.*?)\s*#*\s*$")


def prose(text):
    """The text with its code blocks and code spans blanked, its lines where they were."""
    kept = []
    fenced = False
    previous_blank = True
    in_indented = False
    for line in text.split("\n"):
        if FENCE.match(line):
            fenced = not fenced
            kept.append("")
            continue
        # An indented block starts after a blank line; a list item's continuation is
        # indented less than four columns here.
        if fenced or (line.startswith(("    ", "\t")) and (previous_blank or in_indented)):
            in_indented = not fenced
            kept.append("")
            continue
        in_indented = False
        previous_blank = not line.strip()
        kept.append(line)
    # A code span may run over a line end; a link's text too.
    return CODE_SPAN.sub(lambda m: re.sub(r"[^\n]", "", m.group(0)), "\n".join(kept))


def links(text):
    """(line number, target) of each inline link of the text's prose."""
    text = prose(text)
    for match in LINK.finditer(text):
        yield text.count("\n", 0, match.start()) + 1, match.group(1)


def slug(heading):
    """The anchor that the forge gives a heading: lower case, punctuation dropped, blanks
    as hyphens."""
    text = re.sub(r"`([^`]*)`", r"\1", heading).lower()
    text = re.sub(r"\[([^\]]*)\]\([^)]*\)", r"\1", text)
    text = "".join(c for c in text if c.isalnum() or c in " -_")
    return text.replace(" ", "-")


def anchors(text):
    seen = {}
    names = set()
    fenced = False
    for line in text.split("\n"):
        if FENCE.match(line):
            fenced = not fenced
            continue
        match = None if fenced else HEADING.match(line)
        if not match:
            continue
        name = slug(match.group(2))
        count = seen.get(name, 0)
        seen[name] = count + 1
        names.add(name if count == 0 else f"{name}-{count}")
    return names


def broken_links(root, pages):
    """Each link of the pages (paths relative to root) that reaches no file or heading."""
    broken = []
    texts = {}

    def read(path):
        if path not in texts:
            with open(path, encoding="utf-8") as f:
                texts[path] = f.read()
        return texts[path]

    real_root = os.path.realpath(root)
    for page in pages:
        path = os.path.join(root, page)
        for number, target in links(read(path)):
            if re.match(r"^[a-z][a-z0-9+.-]*:", target):
                continue  # an address of the web, not of the tree
            file_part, _, anchor = target.partition("#")
            reached = path
            if file_part:
                reached = os.path.normpath(os.path.join(os.path.dirname(path), file_part))
            where = f"{page}:{number}: ({target})"
            if not os.path.realpath(reached).startswith(real_root + os.sep):
                broken.append(f"{where} leaves the tree")
            elif not os.path.exists(reached):
                broken.append(f"{where} no such file")
            elif anchor and not reached.endswith(".md"):
                broken.append(f"{where} an anchor into a file that is no page")
            elif anchor and anchor not in anchors(read(reached)):
                broken.append(f"{where} no such heading in {os.path.relpath(reached, root)}")
    return broken


def unlinked_pages(root, pages):
    """The pages of doc/ that the README does not link to."""
    with open(os.path.join(root, "README.md"), encoding="utf-8") as f:
        readme = f.read()
    linked = set()
    for _, target in links(readme):
        linked.add(os.path.normpath(target.partition("#")[0]))
    return sorted(p for p in pages if p.startswith("doc/") and p not in linked)


def tree_pages(root):
    docs = os.listdir(os.path.join(root, "doc"))
    docs = sorted(f"doc/{name}" for name in docs if name.endswith(".md"))
    return ["README.md"] + docs


class Checker(unittest.TestCase):
    """The check itself, on a small tree of its own: it must catch what it is for."""

    def test_finds_each_kind_of_broken_link_and_passes_good_ones(self):
        readme = "\n".join([
            "# Title",
            "## Same `name`, (twice)",
            "## Same name twice",
            "[ok](doc/a.md) [ok](doc/a.md#a-heading) [ok](#same-name-twice-1) [ok](#title)",
            "[ok](#same-name-twice) [ok](https://example.org/x#y) [ok](doc/a.md#café-à-la-carte)",
            "[gone](doc/b.md)",
            "[no heading](doc/a.md#no-such)",
            "[no heading here](#missing)",
            "[out](../outside.md)",
            "`[in a code span](doc/none.md)`",
            "",
            "    [in an indented block](doc/none.md)",
            "```",
            "[in a fence](doc/none.md)",
            "# Not a heading in a fence",
            "```",
            "[fence heading](#not-a-heading-in-a-fence)",
            "[a link whose text",
            "runs on](doc/gone.md)",
        ])
        page = "# A heading\n\n## Café à la carte\n\n[back](../README.md#title)\n"
        with tempfile.TemporaryDirectory() as root:
            os.mkdir(os.path.join(root, "doc"))
            with open(os.path.join(root, "README.md"), "w", encoding="utf-8") as f:
                f.write(readme)
            for name in ("a.md", "orphan.md"):
                with open(os.path.join(root, "doc", name), "w", encoding="utf-8") as f:
                    f.write(page)
            found = broken_links(root, tree_pages(root))
            self.assertEqual(
                found,
                [
                    "README.md:6: (doc/b.md) no such file",
                    "README.md:7: (doc/a.md#no-such) no such heading in doc/a.md",
                    "README.md:8: (#missing) no such heading in README.md",
                    "README.md:9: (../outside.md) leaves the tree",
                    "README.md:17: (#not-a-heading-in-a-fence) no such heading in README.md",
                    "README.md:18: (doc/gone.md) no such file",
                ],
            )
            self.assertEqual(unlinked_pages(root, tree_pages(root)), ["doc/orphan.md"])


class Tree(unittest.TestCase):
    def test_every_link_of_the_readme_and_the_pages_reaches_its_file_and_heading(self):
        self.assertEqual(broken_links(SOURCE_DIR, tree_pages(SOURCE_DIR)), [])

    def test_the_readme_links_to_every_page_of_doc(self):
        self.assertEqual(unlinked_pages(SOURCE_DIR, tree_pages(SOURCE_DIR)), [])


if __name__ == "__main__":
    if not SOURCE_DIR:
        sys.exit("run through ctest: NAVLOOK_SOURCE_DIR")
    unittest.main(verbosity=2)
