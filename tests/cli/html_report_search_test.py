#!/usr/bin/env python3
"""navlook-search --report all --format html against the shared test server, over rows
whose names, urls and addresses are hostile to a page: the figures are the server's own
GROUP BY, every report is on the page, and in Debian's chromium, headless, nothing on it
runs and nothing is requested.

html_report_search_test.py SCREENSHOT_FOLDER; runs under ctest (NAVLOOK_BIN_DIR,
NAVLOOK_TEST_DB_DIR, MYSQL_UNIX_PORT)."""

import os
import shutil
import subprocess
import sys
import tempfile
import threading
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import html_report_page_test as pagetest  # noqa: E402

BIN_DIR = os.environ.get("NAVLOOK_BIN_DIR", "")
DB_DIR = os.environ.get("NAVLOOK_TEST_DB_DIR", "")
PROGRAM = os.path.join(BIN_DIR, "navlook-search")
SOCKET = os.path.join(DB_DIR, "mysqld.sock")
SCREENSHOTS = ""
# The rows of this test alone, told by their day; the fixture's rows are years away.
DAY = "1998-08-08"

# name, url, ip, mac of each row: each value a try at the page; several rows share one, so
# that the groups have counts of their own.
ROWS = [
    (b"<script>document.title='pwned'</script>", b"http://a.example/<script>x</script>",
     b"<b>1.2.3.4", b"<i>00-11"),
    (b"<script>document.title='pwned'</script>", b"javascript:document.title='pwned'",
     b"\"'><svg", b"]]>"),
    (b"<img src=x onerror=\"document.title='pwned'\">",
     b"http://\"><img src=x onerror=document.title='pwned'>/", b"</svg>", b"--><!--"),
    (b"PC-\xe2\x80\xaetxt.exe", b"http://b.example:8080/\xe2\x80\xae", b"1.2\x1b[2J", b"a\0b"),
    (b"PC-\xe2\x80\xaetxt.exe", b"https://u:p@C.EXAMPLE/x", None, b""),
    (None, b"http://192.0.2.1/pixel.png", b"10.0.0.1", None),
    (b"", b"", b"", b""),
    (b"</svg></table><script>document.title='pwned'</script>", b"http://a.example/y",
     b"1.1.1.1", b"00-00"),
]


def sql_literal(value):
    return "NULL" if value is None else "X'" + value.hex() + "'"


def root_sql(sql):
    done = subprocess.run(["mariadb", "--no-defaults", "-uroot", "--socket=" + SOCKET,
                           "--batch", "--skip-column-names"],
                          input=sql.encode(), capture_output=True)
    if done.returncode != 0:
        raise AssertionError(done.stderr.decode(errors="replace"))
    return done.stdout


class ReportPage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.chromium = shutil.which("chromium")
        if cls.chromium is None:
            raise AssertionError("chromium is not installed (scripts/install-deps installs it)")
        values = ",".join(
            "('%s %02d:00:00', %s)" % (DAY, hour, ", ".join(sql_literal(v) for v in row))
            for hour, row in enumerate(ROWS))
        root_sql("INSERT INTO ie.ielog (time, name, url, ip, mac) VALUES " + values)
        home = tempfile.mkdtemp(prefix="navlook-page-")
        try:
            env = {k: v for k, v in os.environ.items() if k != "DBUS_SESSION_BUS_ADDRESS"}
            env.update(HOME=home, XDG_CONFIG_HOME=home)
            cls.search = subprocess.run(
                [PROGRAM, "--host", "localhost", "--user", "orv", "--password-stdin",
                 "--advanced", "--time", "=" + DAY, "--report", "all", "--format", "html"],
                input=b"navlook-test\n", env=env, capture_output=True, timeout=120)
            cls.counted = [int(n) for n in root_sql(
                "SELECT COUNT(*) FROM ie.ielog WHERE time LIKE '%s%%' GROUP BY name "
                "ORDER BY 1 DESC" % DAY).split()]
        finally:
            shutil.rmtree(home)
            root_sql("DELETE FROM ie.ielog WHERE time LIKE '%s%%'" % DAY)
        cls.reader = pagetest.read_page(cls.search.stdout)

    def test_every_report_is_on_the_page(self):
        self.assertEqual(self.search.returncode, 0, self.search.stderr.decode(errors="replace"))
        self.assertEqual([r["title"] for r in self.reader.reports],
                         ["Visits per machine", "Visits per site", "Visits per day",
                          "Visits per hour of the day", "Visits per IP address",
                          "Visits per MAC address"])
        self.assertEqual(self.reader.title, pagetest.TITLE)
        self.assertIn(["--time", "=" + DAY], self.reader.filters)

    def test_machines_are_the_servers_group_by(self):
        # The server's own counts, largest first, are the table's; the total line has the
        # visits and the groups.
        counted = self.counted
        machines = self.reader.reports[0]
        self.assertEqual([int(row[2].replace(",", "")) for row in machines["rows"]],
                         counted)
        totals = [text for kind, text in machines["paragraphs"] if kind == "total"]
        self.assertEqual(totals, ["%d visits in %d groups." % (len(ROWS), len(counted))])
        cells = [row[1] for row in machines["rows"]]
        self.assertIn("<script>document.title='pwned'</script>", cells)
        self.assertIn("PC-<U+202E>txt.exe", cells)

    def test_page_runs_nothing_and_requests_nothing_in_the_browser(self):
        proxy = pagetest.RecordingProxy()
        threading.Thread(target=proxy.serve_forever, daemon=True).start()
        folder = tempfile.mkdtemp(prefix="navlook-page-")
        try:
            url = proxy.url("report.html")
            proxy.pages[url] = self.search.stdout
            dump = pagetest.browse(self.chromium, proxy, folder, "--dump-dom", url)
            self.assertEqual(pagetest.title_after_scripts(dump.stdout), pagetest.TITLE)
            shot = os.path.join(SCREENSHOTS, "report-search.png")
            pagetest.browse(self.chromium, proxy, folder, "--window-size=1000,1400",
                            "--screenshot=" + shot, url)
            self.assertGreater(os.path.getsize(shot), 10000)
            self.assertEqual(proxy.requests, [])
        finally:
            proxy.shutdown()
            proxy.server_close()
            shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    SCREENSHOTS = sys.argv[1]
    os.makedirs(SCREENSHOTS, exist_ok=True)
    unittest.main(argv=sys.argv[:1], verbosity=2)
