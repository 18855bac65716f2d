#!/usr/bin/env python3
"""The html format's page, read by Python's HTML and XML parsers and opened in Debian's
chromium, headless: the demo page renders; on the hostile page every label stays text, no
script runs and nothing is requested from outside the page.

html_report_page_test.py PAGE_PROGRAM SCREENSHOT_FOLDER, where PAGE_PROGRAM writes the
pages (html_report_page demo|hostile)."""

import html.parser
import http.server
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import unittest
import urllib.parse
import xml.etree.ElementTree as ElementTree

PAGE_PROGRAM = ""
SCREENSHOTS = ""
TITLE = "NAVLOOK report"
# Where the browser calls home on its own (its updates, its clock, its sign-in) whatever
# the page: those calls come to the proxy too and end there, but are not the page's.
BROWSER_OWN = (".google.com", ".googleapis.com")

# What the page is made of; anything else (a script, an image, a frame, a link, a form,
# a handler) came from the data.
ELEMENTS = {"html", "head", "meta", "title", "style", "body", "header", "main", "section",
            "h1", "h2", "p", "span", "bdi", "table", "caption", "colgroup", "col", "thead",
            "tbody", "tr", "th", "td", "svg", "text", "tspan", "rect", "line", "polyline",
            "polygon", "circle"}
ATTRIBUTES = {"lang", "charset", "http-equiv", "content", "name", "class", "scope", "xmlns",
              "viewbox", "role", "x", "y", "width", "height", "points", "x1", "y1", "x2", "y2",
              "cx", "cy", "r", "text-anchor"}


def page(name):
    return subprocess.run([PAGE_PROGRAM, name], check=True, capture_output=True).stdout


class PageReader(html.parser.HTMLParser):
    """The page as a browser's tokenizer cuts it: every element with its attributes, and
    the reports with their tables' cells and their paragraphs."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.elements = []
        self.open = []
        self.reports = []
        self.title = ""
        self.chart_texts = []
        self.filters = []

    def handle_starttag(self, tag, attrs):
        self.elements.append((tag, dict(attrs)))
        if tag == "section":
            self.reports.append({"title": "", "rows": [], "paragraphs": [], "charts": 0})
        elif tag == "svg":
            self.reports[-1]["charts"] += 1
        elif tag == "tr" and self.reports and "tbody" in self.open:
            self.reports[-1]["rows"].append([])
        elif tag == "tr" and "header" in self.open:
            self.filters.append([])
        elif tag in ("td", "th") and self.reports and "tbody" in self.open:
            self.reports[-1]["rows"][-1].append("")
        elif tag in ("td", "th") and "header" in self.open:
            self.filters[-1].append("")
        elif tag == "text":
            self.chart_texts.append("")
        elif tag == "p" and self.reports:
            self.reports[-1]["paragraphs"].append(("".join(dict(attrs).get("class", "")), ""))
        if tag not in ("meta", "col", "rect", "line", "polyline", "polygon", "circle"):
            self.open.append(tag)

    def handle_startendtag(self, tag, attrs):
        self.handle_starttag(tag, attrs)
        if self.open and self.open[-1] == tag:
            self.open.pop()

    def handle_endtag(self, tag):
        if tag in self.open:
            while self.open.pop() != tag:
                pass

    def handle_data(self, data):
        if not self.open:
            return
        where = self.open
        if where[-1] == "title" and "head" in where:
            self.title += data
        elif where[-1] == "h2":
            self.reports[-1]["title"] += data
        elif "text" in where:
            self.chart_texts[-1] += data
        elif self.reports and "tbody" in where and ("td" in where or "th" in where):
            self.reports[-1]["rows"][-1][-1] += data
        elif "header" in where and ("td" in where or "th" in where):
            self.filters[-1][-1] += data
        elif "p" in where and self.reports:
            kind, text = self.reports[-1]["paragraphs"][-1]
            self.reports[-1]["paragraphs"][-1] = (kind, text + data)


def read_page(data):
    reader = PageReader()
    reader.feed(data.decode("utf-8"))
    reader.close()
    return reader


class PageStructure(unittest.TestCase):
    """The page as markup: what the parsers find in it is what the sink wrote, whatever the
    labels held."""

    @classmethod
    def setUpClass(cls):
        cls.hostile = page("hostile")
        cls.demo = page("demo")

    def test_pages_are_well_formed_xml_as_well(self):
        # A label that escaped its text would leave an element open or closed too soon.
        for data in (self.demo, self.hostile):
            root = ElementTree.fromstring(data)
            self.assertEqual(root.tag, "html")

    def test_policy_allows_no_script_and_no_load(self):
        reader = read_page(self.hostile)
        head = [(tag, attrs) for tag, attrs in reader.elements if tag == "meta"]
        self.assertEqual(head[0][1], {"charset": "utf-8"})
        policy = head[1][1]
        self.assertEqual(policy["http-equiv"], "Content-Security-Policy")
        directives = {d.split()[0]: d.split()[1:] for d in policy["content"].split(";")}
        self.assertEqual(directives["default-src"], ["'none'"])
        self.assertEqual(directives["style-src"], ["'unsafe-inline'"])
        self.assertNotIn("script-src", directives)
        self.assertEqual(reader.title, TITLE)

    def test_hostile_labels_make_no_element_and_no_attribute(self):
        reader = read_page(self.hostile)
        for tag, attrs in reader.elements:
            self.assertIn(tag, ELEMENTS)
            for name, value in attrs.items():
                self.assertIn(name, ATTRIBUTES)
                self.assertNotIn("javascript", value or "")
        self.assertEqual(sum(1 for tag, _ in reader.elements if tag == "style"), 1)

    def test_hostile_labels_are_the_tables_text(self):
        reader = read_page(self.hostile)
        # The labels that are printable ASCII show exactly as they were, one cell each.
        ascii_labels = [
            "<script>document.title='pwned'</script>",
            "<img src=x onerror=\"document.title='pwned'\">",
            "\"><script>document.title='pwned'</script>",
            "]]><script>document.title='pwned'</script><![CDATA[",
            "--><script>document.title='pwned'</script><!--",
            "&lt;b&gt; &#60;i&#62; AT&T",
        ]
        reports = reader.reports
        self.assertEqual([r["title"] for r in reports],
                         ["Visits per machine", "Visits per site", "Visits per IP address",
                          "Visits per MAC address", "Visits per day",
                          "Visits per hour of the day", "Visits per machine"])
        for report in reports[:-1]:
            cells = [row[1] for row in report["rows"]]
            for label in ascii_labels:
                self.assertIn(label, cells)
            self.assertIn("PC-<U+202E>txt.exe", cells)
            self.assertIn("a\u2400b\u241b[31mred\u241b[0m\u240d\u240anext\u2421\u2426", cells)
            self.assertNotIn("\u202e", "".join(cells))
            # The megabyte stays whole in the table, and is cut in the chart.
            self.assertTrue(any(len(cell) > 1 << 20 for cell in cells))
        self.assertTrue(all(len(text) <= 61 for text in reader.chart_texts))
        self.assertTrue(any(text.endswith("\u2026") for text in reader.chart_texts))
        # The failed report shows that it failed, and none of its groups.
        failed = reports[-1]
        self.assertEqual(failed["rows"], [])
        self.assertEqual(failed["charts"], 0)
        self.assertEqual([kind for kind, _ in failed["paragraphs"]], ["failed"])
        self.assertNotIn(b"GROUP-OF-A-FAILED-REPORT", self.hostile)
        self.assertEqual(reader.filters[0], ["--name", "<script>document.title='pwned'</script>"])

    def test_every_label_cell_is_isolated(self):
        # A right-to-left label cannot turn its neighbours around.
        reader = read_page(self.hostile)
        cells = 0
        for i, (tag, attrs) in enumerate(reader.elements):
            if tag == "td" and attrs.get("class") == "label":
                cells += 1
                self.assertEqual(reader.elements[i + 1][0], "bdi")
        self.assertGreater(cells, 0)


class RecordingProxy(http.server.ThreadingHTTPServer):
    """Every request of the browser comes here (it is the browser's proxy): the one for the
    page itself gets the page, every other is recorded."""

    def __init__(self):
        self.pages = {}
        self.requests = []
        super().__init__(("127.0.0.1", 0), ProxyHandler)

    def url(self, name):
        return "http://127.0.0.1:%d/%s" % (self.server_address[1], name)


class ProxyHandler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        target = self.path
        if target.startswith("/"):
            target = "http://" + self.headers.get("Host", "") + target
        if target in self.server.pages:
            body = self.server.pages[target]
            self.send_response(200)
            self.send_header("Content-Type", "text/html; charset=utf-8")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
            return
        host = self.path.rsplit(":", 1)[0] if self.command == "CONNECT" else \
            urllib.parse.urlsplit(target).hostname or ""
        if not host.endswith(BROWSER_OWN):
            self.server.requests.append(self.command + " " + target)
        self.send_error(404)

    do_POST = do_HEAD = do_CONNECT = do_GET

    def log_message(self, *args):
        pass


def browse(chromium, proxy, folder, *args):
    """chromium on a profile of its own in folder, with every request through the
    recording proxy and no name resolved, so that nothing it does can reach past this
    machine."""
    profile = tempfile.mkdtemp(dir=folder)
    command = [chromium, "--headless=new", "--no-sandbox", "--disable-gpu",
               "--user-data-dir=" + profile, "--no-first-run", "--disable-sync",
               "--disable-background-networking", "--disable-component-update",
               "--disable-default-apps", "--disable-extensions",
               "--proxy-server=http://127.0.0.1:%d" % proxy.server_address[1],
               "--proxy-bypass-list=<-loopback>",
               "--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1",
               "--virtual-time-budget=3000"] + list(args)
    return subprocess.run(command, capture_output=True, timeout=120)


def title_after_scripts(dump):
    """The title of a --dump-dom, which writes the document as its scripts (had any run)
    left it."""
    reader = PageReader()
    reader.feed(dump.decode("utf-8", errors="replace"))
    return reader.title


class Browser(unittest.TestCase):
    """The pages in the real browser, which runs a script and fetches an address where a
    page lets it: a page that could be made to, in the control pages, is caught."""

    @classmethod
    def setUpClass(cls):
        cls.chromium = shutil.which("chromium")
        if cls.chromium is None:
            raise AssertionError("chromium is not installed (scripts/install-deps installs it)")
        cls.folder = tempfile.mkdtemp(prefix="navlook-page-")
        cls.proxy = RecordingProxy()
        threading.Thread(target=cls.proxy.serve_forever, daemon=True).start()

    @classmethod
    def tearDownClass(cls):
        cls.proxy.shutdown()
        cls.proxy.server_close()
        shutil.rmtree(cls.folder, ignore_errors=True)

    def browse(self, *args):
        run = browse(self.chromium, self.proxy, self.folder, *args)
        self.assertEqual(run.returncode, 0, run.stderr.decode(errors="replace")[-2000:])
        return run.stdout

    def serve(self, name, data):
        url = self.proxy.url(name)
        self.proxy.pages[url] = data
        return url

    def title_after_scripts(self, url):
        return title_after_scripts(self.browse("--dump-dom", url))

    def test_control_pages_show_a_script_and_a_request(self):
        control = ("<!DOCTYPE html><title>%s</title><img src=x "
                   "onerror=\"document.title='pwned'\"><img src=\"http://192.0.2.1/probe.png\">"
                   % TITLE).encode()
        self.assertEqual(self.title_after_scripts(self.serve("control.html", control)), "pwned")
        self.assertIn("GET http://192.0.2.1/probe.png", self.proxy.requests)
        self.proxy.requests.clear()

    def test_hostile_page_runs_nothing_and_requests_nothing(self):
        url = self.serve("hostile.html", page("hostile"))
        self.proxy.requests.clear()
        self.assertEqual(self.title_after_scripts(url), TITLE)
        shot = os.path.join(SCREENSHOTS, "report-hostile.png")
        self.browse("--window-size=1000,1600", "--screenshot=" + shot, url)
        self.assertGreater(os.path.getsize(shot), 10000)
        self.assertEqual(self.proxy.requests, [])

    def test_demo_page_renders(self):
        path = os.path.join(self.folder, "demo.html")
        with open(path, "wb") as out:
            out.write(page("demo"))
        shot = os.path.join(SCREENSHOTS, "report-demo.png")
        self.browse("--window-size=1000,1400", "--screenshot=" + shot, "file://" + path)
        with open(shot, "rb") as image:
            self.assertEqual(image.read(8), b"\x89PNG\r\n\x1a\n")
        # The page's own text as the browser laid it out, not an error page.
        self.assertIn("Visits per machine", self.title_and_text("file://" + path))

    def title_and_text(self, url):
        return self.browse("--dump-dom", url).decode("utf-8", errors="replace")


if __name__ == "__main__":
    PAGE_PROGRAM, SCREENSHOTS = sys.argv[1], sys.argv[2]
    os.makedirs(SCREENSHOTS, exist_ok=True)
    unittest.main(argv=sys.argv[:1], verbosity=2)
