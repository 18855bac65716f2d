#!/usr/bin/env python3
"""The report half of scripts/bench: reads the samples it took and prints the Markdown
tables, ratios and goals.

    report.py SAMPLES MATCHES --topologies single,sharded --sizes N,... --statements S,...
              --runs N --window-size N [--links loopback,limited --link-samples FILE
              --link-bytes-per-second N]

SAMPLES holds one line per timed run: "TOPOLOGY SIZE STATEMENT VARIANT ROUND WALL RSS_KIB
CPU_SECONDS", the window's with its resident memory after 清除结果 last. MATCHES holds
"TOPOLOGY SIZE STATEMENT COUNT" per statement measured. The link samples hold
"TOPOLOGY SIZE LINK VARIANT ROUND WALL RSS_KIB CPU_SECONDS BYTES_SENT". Medians are of the
runs; a ratio is taken round by round between variants run one after the other.
"""
import argparse
import os
import re
import subprocess
from collections import defaultdict
from statistics import median

FORMATS = ["lines", "tsv", "csv", "json"]
STATEMENTS = {
    "all": "select * from ielog;",
    "tenth": "select * from ielog where name like '%1%' escape '!' and url like '%.html%' escape '!';",
    "after": "select * from ielog where time>20070408031200;",
    "day": "select * from ielog where time>20070411080000;",
    "after-indexed": "select * from ielog where time>20070408031200; (index on time)",
    "day-indexed": "select * from ielog where time>20070411080000; (index on time)",
}
TOPOLOGIES = {"single": "one server", "sharded": "Spider front-end, 3 back-ends"}
# The limits a search is measured at, with the mariadb --quick run paired with each.
LIMITS = [("0", "mariadb-quick-count"), ("1000", "mariadb-quick-1000"), ("all", "mariadb-quick")]
LINK_VARIANTS = {
    "search-1000": "navlook-search, default limit 1000, lines",
    "pair": "mariadb --batch, `select count(*) from ielog; select * from ielog limit 1000;`",
    "limit": "mariadb --batch --quick, `select * from ielog limit 1000;` (the listed rows)",
    "search-0": "navlook-search --rows 0",
    "count": "mariadb --batch, `select count(*) from ielog;`",
}
WALL, RSS, CPU = 0, 1, 2
# The window's resident memory after 清除结果 follows the runner's figures.
CLEARED = 3
BYTES = 3


def label(variant):
    fixed = {
        "search-bgs": "navlook-search, every row, Spider's parallel scan (spider_bgs_mode = 1)",
        "mariadb": "mariadb --batch",
        "mariadb-quick": "mariadb --batch --quick",
        "mariadb-quick-count": "mariadb --batch --quick, the count (`select count(*) ...`)",
        "mariadb-quick-1000": "mariadb --batch --quick, the listing limited (`... limit 1000`)",
        "floor": "floor, stored result (mysql_store_result)",
        "floor-use": "floor, streamed result (mysql_use_result)",
        "window": "window program, every row (whole process)",
        "window-1000": "window program, default limit 1000 (whole process)",
        "window-small": "window program, a search that matches nothing (whole process)",
        "button3click": "window: Button3Click until the pane holds every line",
        "window-esc": "window program, every row, Esc as the first lines arrive (whole process)",
        "window-first": "window, every row: 搜索 until the pane's first line",
        "window-1000-first": "window, default limit 1000: 搜索 until the pane's first line",
        "window-busy": "window, every row: longest answer to an event posted every 10 ms (a ping)",
        "window-1000-busy": "window, default limit 1000: longest answer to an event posted every 10 ms",
        "window-esc-ready": "window, every row: Esc until the window is ready again",
        "search-all-first": "navlook-search, every row, lines: start until its first line",
        "search-1000-first": "navlook-search, default limit 1000, lines: start until its first line",
    }
    if variant in fixed:
        return fixed[variant]
    match = re.fullmatch(r"search-(all|1000|0)-(\w+)", variant)
    if match:
        rows = {"all": "every row", "1000": "default limit 1000", "0": "--rows 0"}[match[1]]
        return f"navlook-search, {rows}, {match[2]}"
    return variant


def variants():
    yield from (f"search-all-{f}" for f in FORMATS)
    yield "search-bgs"
    yield from (f"search-1000-{f}" for f in FORMATS)
    yield from (f"search-0-{f}" for f in FORMATS)
    yield from ["mariadb", "mariadb-quick", "mariadb-quick-count", "mariadb-quick-1000", "floor",
                "floor-use", "window", "window-1000",
                "window-small", "button3click", "window-esc", "window-first", "window-1000-first",
                "window-busy", "window-1000-busy", "window-esc-ready", "search-all-first",
                "search-1000-first"]


class Samples:
    def __init__(self, path):
        # (topology, size, statement, variant) -> {round: (wall, rss, cpu, extra...)}
        self.runs = defaultdict(dict)
        if path is None:
            return
        with open(path) as f:
            for line in f:
                t, size, stmt, variant, rnd, *figures = line.split()
                self.runs[(t, size, stmt, variant)][int(rnd)] = [float(x) for x in figures]

    def column(self, key, field):
        return [r[field] for r in self.runs.get(key, {}).values() if len(r) > field]

    def stats(self, key, field):
        values = sorted(self.column(key, field))
        return (median(values), values[0], values[-1]) if values else None

    def ratio(self, a, b, field):
        x, y = self.runs.get(a, {}), self.runs.get(b, {})
        values = sorted(x[r][field] / y[r][field] for r in x if r in y and y[r][field] > 0)
        return (median(values), values[0], values[-1]) if values else None

    def median(self, key, field):
        s = self.stats(key, field)
        return s[0] if s else None

    def difference(self, a, b, field):
        x, y = self.runs.get(a, {}), self.runs.get(b, {})
        values = sorted(x[r][field] - y[r][field] for r in x if r in y)
        return (median(values), values[0], values[-1]) if values else None


def seconds(s):
    return f"{s[0]:.3f} s ({s[1]:.3f}–{s[2]:.3f})" if s else "–"


def milliseconds(s):
    return f"{s[0] * 1000:.1f} ms ({s[1] * 1000:.1f}–{s[2] * 1000:.1f})" if s else "–"


def mebibytes(s):
    return f"{s[0] / 1024:.1f} MiB ({s[1] / 1024:.1f}–{s[2] / 1024:.1f})" if s else "–"


def volume(s):
    if not s:
        return "–"

    def one(b):
        if abs(b) >= 1048576:
            return f"{b / 1048576:,.1f} MiB"
        return f"{b / 1024:,.1f} KiB"

    return f"{one(s[0])} ({one(s[1])}–{one(s[2])})"


def times(s):
    return f"{s[0]:.2f}× ({s[1]:.2f}–{s[2]:.2f})" if s else "–"


def quotient(a, b):
    return "–" if a is None or b is None or b == 0 else f"{a / b:.2f}×"


def verdict(s, limit):
    return "–" if s is None else ("met" if s[0] <= limit else "missed")


def goal_line(text, r, limit, measured=None):
    """A goal's row: the measured ratio (or text), its limit and whether it is met."""
    shown = measured if measured is not None else times(r)
    return f"| {text} | {shown} | {limit:g} | {verdict(r, limit)} |"


def machine(runs):
    cpus = os.cpu_count()
    model = ""
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("model name"):
                model = line.split(":", 1)[1].strip()
                break
    with open("/proc/meminfo") as f:
        memory = int(f.readline().split()[1]) / 1048576
    server = subprocess.run(["mariadbd", "--version"], capture_output=True, text=True).stdout
    server = re.sub(r"^.*Ver ", "server ", server.strip())
    server = re.sub(r" for .*", "", server)
    return (f"Machine: {cpus} CPUs, {model}, {memory:.0f} GiB; {server}; {runs} runs after a "
            "warm-up; median (min–max).")


def topology_report(s, a, t, matches):
    out = []
    if t == "single" and (t, "startup", "none", "search") in s.runs:
        out += [f"Start-up on one server, `select * from ielog where name like '%no-such-machine%' escape '!';` "
                f"on the fixture's rows, {a.runs * 10} rounds:", "",
                "| variant | wall time | peak RSS |", "|---|---|---|"]
        for variant, name in (("search", "navlook-search"), ("mariadb", "mariadb --batch")):
            key = (t, "startup", "none", variant)
            out.append(f"| {name} | {milliseconds(s.stats(key, 0))} | {mebibytes(s.stats(key, 1))} |")
        out.append("")
    out += ["| topology | rows in ielog | statement | matching | variant | wall time | "
            "user+sys CPU | peak RSS |",
            "|---|---:|---|---:|---|---|---|---|"]
    for size in a.sizes:
        for stmt in a.statements:
            for variant in variants():
                key = (t, size, stmt, variant)
                if key not in s.runs:
                    continue
                timed_only = variant == "button3click" or variant.endswith(("-first", "-busy", "-ready"))
                rss = "–" if timed_only else mebibytes(s.stats(key, RSS))
                out.append(f"| {TOPOLOGIES[t]} | {size} | `{STATEMENTS[stmt]}` | "
                           f"{matches.get((t, size, stmt), '?')} | {label(variant)} | "
                           f"{seconds(s.stats(key, WALL))} | {seconds(s.stats(key, CPU))} | {rss} |")
    out += ["", f"Ratios on the {TOPOLOGIES[t]}, round by round (wall time unless said):", "",
            "| rows in ielog | statement | format | every row / floor (use_result) | "
            "every row, CPU / floor's CPU | every row / mariadb --quick | "
            "limit 1000 / floor (use_result) | peak RSS, --rows 0 / mariadb --quick's count | "
            "peak RSS, limit 1000 / mariadb --quick, limit 1000 | "
            "peak RSS, every row / mariadb --quick |",
            "|---:|---|---|---|---|---|---|---|---|---|"]
    for size in a.sizes:
        for stmt in ("all", "tenth"):
            if stmt not in a.statements:
                continue
            for f in FORMATS:
                k = lambda v: (t, size, stmt, v)
                out.append(
                    f"| {size} | {stmt} | {f} | "
                    f"{times(s.ratio(k(f'search-all-{f}'), k('floor-use'), WALL))} | "
                    f"{times(s.ratio(k(f'search-all-{f}'), k('floor-use'), CPU))} | "
                    f"{times(s.ratio(k(f'search-all-{f}'), k('mariadb-quick'), WALL))} | "
                    f"{times(s.ratio(k(f'search-1000-{f}'), k('floor-use'), WALL))} | " +
                    " | ".join(times(s.ratio(k(f"search-{limit}-{f}"), k(quick), RSS))
                               for limit, quick in LIMITS) + " |")
    out.append("")
    return out


def growth_report(s, a):
    out = []
    m = lambda t, size, stmt, v, field: s.median((t, size, stmt, v), field)
    if "single" in a.topologies and "sharded" in a.topologies:
        out += ["Sharded front-end against one server (medians of navlook-search listing every "
                "match in lines):", "",
                "| rows in ielog | statement | sharded / one server, wall | sharded with parallel "
                "scan / one server, wall | sharded / one server, peak RSS |",
                "|---:|---|---|---|---|"]
        for size in a.sizes:
            for stmt in a.statements:
                one = ("single", size, stmt, "search-all-lines")
                out.append(f"| {size} | {stmt} | "
                           f"{quotient(m('sharded', size, stmt, 'search-all-lines', 0), m(*one, 0))} | "
                           f"{quotient(m('sharded', size, stmt, 'search-bgs', 0), m(*one, 0))} | "
                           f"{quotient(m('sharded', size, stmt, 'search-all-lines', 1), m(*one, 1))} |")
        out.append("")
    if "after" in a.statements and "after-indexed" in a.statements:
        out += ["The time filters `time>20070408031200` (the last tenth) and `time>20070411080000` "
                "(the last day) with an index on time / without (medians):", "",
                "| topology | rows in ielog | time filter | navlook-search | navlook-search, "
                "parallel scan | floor |", "|---|---:|---|---|---|---|"]
        for t in a.topologies:
            for size in a.sizes:
                for stmt in ("after", "day"):
                    condition = STATEMENTS[stmt].split("where ")[1].rstrip(";")
                    cells = [quotient(m(t, size, f"{stmt}-indexed", v, 0), m(t, size, stmt, v, 0))
                             for v in ("search-all-lines", "search-bgs", "floor")]
                    out.append(f"| {TOPOLOGIES[t]} | {size} | `{condition}` | " + " | ".join(cells) + " |")
        out.append("")
    return out


def link_report(ls, a):
    """The default search and --rows 0 against the same done by hand, on each link."""
    t = "single"
    if not any(k[0] == t for k in ls.runs):
        return []
    megabits = a.link_bytes_per_second * 8 / 1e6
    names = {"loopback": "loopback (127.0.0.1)",
             "limited": f"limited link (about {megabits:g} Mbit/s, wirefilter -b "
                        f"{a.link_bytes_per_second})"}
    out = ["Every row of ielog (`select * from ielog;`) over TCP to one server, on each link; "
           "bytes are the server's `Bytes_sent` while the command ran:", "",
           "| link | rows in ielog | variant | wall time | user+sys CPU | peak RSS | "
           "bytes the server sent |", "|---|---:|---|---|---|---|---|"]
    for link in a.links:
        for size in a.sizes:
            for variant, name in LINK_VARIANTS.items():
                key = (t, size, link, variant)
                if key in ls.runs:
                    out.append(f"| {names[link]} | {size} | {name} | {seconds(ls.stats(key, WALL))} | "
                               f"{seconds(ls.stats(key, CPU))} | {mebibytes(ls.stats(key, RSS))} | "
                               f"{volume(ls.stats(key, BYTES))} |")
    out += ["", "Their ratios, round by round (the pairs take turns to go first):", "",
            "| link | rows in ielog | default search / count and limit by hand, wall | "
            "default search / `mariadb --quick ... limit 1000`, wall | "
            "default search: bytes beyond the listed rows' | --rows 0 / `select count(*)`, wall | "
            "--rows 0: bytes beyond the count's |", "|---|---:|---|---|---|---|---|"]
    for link in a.links:
        for size in a.sizes:
            k = lambda v: (t, size, link, v)
            if k("search-1000") not in ls.runs:
                continue
            out.append(f"| {names[link]} | {size} | "
                       f"{times(ls.ratio(k('search-1000'), k('pair'), WALL))} | "
                       f"{times(ls.ratio(k('search-1000'), k('limit'), WALL))} | "
                       f"{volume(ls.difference(k('search-1000'), k('limit'), BYTES))} | "
                       f"{times(ls.ratio(k('search-0'), k('count'), WALL))} | "
                       f"{volume(ls.difference(k('search-0'), k('count'), BYTES))} |")
    out.append("")
    return out


def goals_report(s, ls, a):
    t = "single"
    k = lambda size, stmt, v: (t, size, stmt, v)
    out = ["Goals on one server (statement `select * from ielog;` unless said otherwise):", "",
           "| goal | measured | limit | |", "|---|---|---:|---|"]

    def goal(text, r, limit):
        out.append(goal_line(text, r, limit))

    start = lambda v: (t, "startup", "none", v)
    if start("search") in s.runs:
        goal("start-up, a search that matches nothing: navlook-search / mariadb --batch, wall time",
             s.ratio(start("search"), start("mariadb"), WALL), 1.0)
        goal("start-up, a search that matches nothing: navlook-search / mariadb --batch, peak RSS",
             s.ratio(start("search"), start("mariadb"), RSS), 1.1)
    for link in a.links:
        for size in a.sizes:
            lk = lambda v: (t, size, link, v)
            if lk("search-1000") not in ls.runs:
                continue
            goal(f"default search, {link}, {size} rows: wall / `mariadb` counting then listing "
                 "1000 by hand", ls.ratio(lk("search-1000"), lk("pair"), WALL), 1.1)
            extra = ls.difference(lk("search-1000"), lk("limit"), BYTES)
            kib = None if extra is None else tuple(b / 1024 for b in extra)
            out.append(goal_line(f"default search, {link}, {size} rows: bytes sent beyond the "
                                 "listed rows' (`mariadb --quick ... limit 1000`), KiB", kib, 64,
                                 "–" if kib is None else f"{kib[0]:,.1f} ({kib[1]:,.1f}–{kib[2]:,.1f})"))
            goal(f"--rows 0, {link}, {size} rows: wall / `select count(*)` through mariadb",
                 ls.ratio(lk("search-0"), lk("count"), WALL), 1.1)
    for size in a.sizes:
        for f in FORMATS:
            goal(f"default search, {size} rows, {f}: wall / floor (use_result)",
                 s.ratio(k(size, "all", f"search-1000-{f}"), k(size, "all", "floor-use"), WALL), 1.05)
        for f in FORMATS:
            goal(f"every row, {size} rows, {f}: user+sys CPU / floor's (use_result)",
                 s.ratio(k(size, "all", f"search-all-{f}"), k(size, "all", "floor-use"), CPU),
                 1.6 if f == "json" else 1.3)
            goal(f"every row, {size} rows, {f}: wall / floor (use_result)",
                 s.ratio(k(size, "all", f"search-all-{f}"), k(size, "all", "floor-use"), WALL), 1.1)
        for limit, quick in LIMITS:
            for f in FORMATS:
                rows = {"0": "--rows 0", "1000": "default limit 1000", "all": "every row"}[limit]
                goal(f"{rows}, {size} rows, {f}: peak RSS / mariadb --batch --quick at that limit",
                     s.ratio(k(size, "all", f"search-{limit}-{f}"), k(size, "all", quick), RSS), 1.2)
    if "tenth" in a.statements:
        largest = a.sizes[-1]
        goal(f"a tenth matching, {largest} rows, every row in lines: wall / mariadb --batch --quick",
             s.ratio(k(largest, "tenth", "search-all-lines"), k(largest, "tenth", "mariadb-quick"), WALL),
             1.0)
    previous = None
    for size in sorted(a.sizes, key=int):
        if previous:
            r = quotient(s.median(k(size, "all", "search-all-lines"), WALL),
                         s.median(k(previous, "all", "search-all-lines"), WALL))
            limit = 1.2 * int(size) / int(previous)
            measured = float(r[:-1]) if r != "–" else None
            out.append(f"| linear: every row in lines, {size} / {previous} rows (medians) | {r} | "
                       f"{limit:g} | {'–' if measured is None else ('met' if measured <= limit else 'missed')} |")
        previous = size
    w = a.window_size
    peak = s.stats(k(w, "all", "window-1000"), RSS)
    if peak:
        mib = (peak[0] / 1024, peak[1] / 1024, peak[2] / 1024)
        out.append(f"| window, default search over {w} rows: peak RSS, MiB | {mib[0]:.1f} "
                   f"({mib[1]:.1f}–{mib[2]:.1f}) | 60 | {'met' if mib[0] <= 60 else 'missed'} |")
    goal(f"window, every row of {w}: the whole process / navlook-search in lines, wall",
         s.ratio(k(w, "all", "window"), k(w, "all", "search-all-lines"), WALL), 1.5)
    goal(f"window, every row of {w}: Button3Click until the pane holds them / navlook-search in lines",
         s.ratio(k(w, "all", "button3click"), k(w, "all", "search-all-lines"), WALL), 1.5)
    for rows in ("all", "1000"):
        window_first = "window-first" if rows == "all" else "window-1000-first"
        goal(f"window, {'every row' if rows == 'all' else 'default limit 1000'} of {w}: 搜索 to the "
             "pane's first line / navlook-search's start to its first line",
             s.ratio(k(w, "all", window_first), k(w, "all", f"search-{rows}-first"), WALL), 1.2)
    for variant, text in (("window-busy", "every row"), ("window-1000-busy", "default limit 1000")):
        busy = s.stats(k(w, "all", variant), WALL)
        if busy:
            out.append(goal_line(f"window, {text} of {w}: the longest answer to an event posted "
                                 "every 10 ms (a ping), seconds", busy, 0.1, seconds(busy)))
    ready = s.stats(k(w, "all", "window-esc-ready"), WALL)
    if ready:
        out.append(goal_line(f"window, every row of {w}: Esc to a window ready again, seconds",
                             ready, 1.0, seconds(ready)))
    goal(f"window, after 清除结果 that followed every row of {w}: RSS / a fresh window's after a "
         "search that matched nothing", s.ratio(k(w, "all", "window"), k(w, "all", "window-small"), CLEARED),
         1.2)
    huge = lambda v: (t, "huge", "value", v)
    if huge("button3click") in s.runs:
        out.append(f"| one 64 MB value: navlook-search's wall | {seconds(s.stats(huge('search'), WALL))} | – | – |")
        out.append(f"| one 64 MB value: Button3Click until the pane shows it | "
                   f"{seconds(s.stats(huge('button3click'), WALL))} | – | – |")
        for v, what in (("search", "navlook-search"), ("window", "the window program")):
            peak = s.stats(huge(v), RSS)
            if peak:
                out.append(f"| one 64 MB value: {what}'s peak RSS, MiB | {peak[0] / 1024:.1f} "
                           f"({peak[1] / 1024:.1f}–{peak[2] / 1024:.1f}) | – | – |")
        # Run by run: the pane's time over twice navlook-search's plus a second.
        x, y = s.runs[huge("button3click")], s.runs.get(huge("search"), {})
        values = sorted(x[r][WALL] / (2 * y[r][WALL] + 1) for r in x if r in y)
        goal("one 64 MB value: Button3Click until the pane shows it / (2 × navlook-search's wall + 1 s)",
             (median(values), values[0], values[-1]) if values else None, 1.0)
    return out


REPORT_KINDS = ["machines", "sites", "days", "hours", "ips", "macs"]


def reports_report(rs, a):
    """Each report against the same GROUP BY through mariadb --batch --quick, with the goals
    (wall time at most 1.1×, peak RSS at most 1.2× mariadb --quick's)."""
    if not rs.runs:
        return []
    t = "single"
    out = ["## Reports", "",
           "`navlook-search --report KIND --rows all --advanced` in lines and json, against the "
           "statement it sends run through `mariadb --batch --quick` (one server).", ""]
    goals = ["| goal | measured | limit | |", "|---|---|---:|---|"]
    for size in a.sizes:
        out += [f"{size} rows:", "",
                "| report | lines, wall | json, wall | mariadb --quick, wall | lines, peak RSS "
                "| json, peak RSS | mariadb --quick, peak RSS |",
                "|---|---|---|---|---|---|---|"]
        for kind in a.reports:
            k = lambda v: (t, size, kind, v)
            if k("report-mariadb") not in rs.runs:
                continue
            out.append(f"| {kind} | {seconds(rs.stats(k('report-lines'), WALL))} | "
                       f"{seconds(rs.stats(k('report-json'), WALL))} | "
                       f"{seconds(rs.stats(k('report-mariadb'), WALL))} | "
                       f"{mebibytes(rs.stats(k('report-lines'), RSS))} | "
                       f"{mebibytes(rs.stats(k('report-json'), RSS))} | "
                       f"{mebibytes(rs.stats(k('report-mariadb'), RSS))} |")
            for f in ["lines", "json"]:
                goals.append(goal_line(f"report {kind}, {size} rows, {f}: wall / mariadb --quick",
                                       rs.ratio(k(f"report-{f}"), k("report-mariadb"), WALL), 1.1))
                goals.append(goal_line(f"report {kind}, {size} rows, {f}: peak RSS / mariadb --quick",
                                       rs.ratio(k(f"report-{f}"), k("report-mariadb"), RSS), 1.2))
        out.append("")
    return out + goals + [""]


def main():
    p = argparse.ArgumentParser()
    p.add_argument("samples")
    p.add_argument("matches")
    p.add_argument("--topologies", required=True)
    p.add_argument("--sizes", required=True)
    p.add_argument("--statements", required=True)
    p.add_argument("--runs", type=int, required=True)
    p.add_argument("--window-size", required=True)
    p.add_argument("--links", default="loopback")
    p.add_argument("--link-samples")
    p.add_argument("--link-bytes-per-second", type=int, default=12500000)
    p.add_argument("--report-samples")
    p.add_argument("--reports", default=",".join(REPORT_KINDS))
    a = p.parse_args()
    a.reports = [r for r in a.reports.split(",") if r]
    a.topologies, a.sizes, a.statements, a.links = (
        x.split(",") for x in (a.topologies, a.sizes, a.statements, a.links))
    s = Samples(a.samples)
    ls = Samples(a.link_samples)
    matches = {}
    with open(a.matches) as f:
        for line in f:
            t, size, stmt, count = line.split()
            matches[(t, size, stmt)] = count
    lines = ["# NAVLOOK benchmark", "", machine(a.runs), ""]
    # --statements none: no listing was measured.
    listings = a.statements != [""]
    if listings:
        for t in a.topologies:
            lines += topology_report(s, a, t, matches)
    lines += link_report(ls, a)
    if listings:
        lines += growth_report(s, a)
        if "single" in a.topologies:
            lines += goals_report(s, ls, a)
    lines += reports_report(Samples(a.report_samples), a)
    print("\n".join(lines))


if __name__ == "__main__":
    main()
