#!/usr/bin/env python3
"""The report half of scripts/bench: reads the samples it took and prints the Markdown
tables, ratios and goals.

    report.py SAMPLES MATCHES --topologies single,sharded --sizes N,... --statements S,...
              --runs N --window-size N

SAMPLES holds one line per timed run: "TOPOLOGY SIZE STATEMENT VARIANT ROUND WALL RSS_KIB".
MATCHES holds "TOPOLOGY SIZE STATEMENT COUNT" per statement measured. Medians are of the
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
    "tenth": "select * from ielog where name like '%1%' and url like '%.html%';",
    "after": "select * from ielog where time>20070408031200;",
    "day": "select * from ielog where time>20070411080000;",
    "after-indexed": "select * from ielog where time>20070408031200; (index on time)",
    "day-indexed": "select * from ielog where time>20070411080000; (index on time)",
}
TOPOLOGIES = {"single": "one server", "sharded": "Spider front-end, 3 back-ends"}


def label(variant):
    fixed = {
        "search-bgs": "navlook-search, every row, Spider's parallel scan (spider_bgs_mode = 1)",
        "mariadb": "mariadb --batch",
        "mariadb-quick": "mariadb --batch --quick",
        "floor": "floor, stored result (mysql_store_result)",
        "floor-use": "floor, streamed result (mysql_use_result)",
        "window": "window program, every row (whole process)",
        "window-1000": "window program, default limit 1000 (whole process)",
        "window-small": "window program, a search that matches nothing (whole process)",
        "button3click": "window: Button3Click until the pane holds every line",
    }
    if variant in fixed:
        return fixed[variant]
    match = re.fullmatch(r"search-(all|1000)-(\w+)", variant)
    if match:
        rows = "every row" if match[1] == "all" else "default limit 1000"
        return f"navlook-search, {rows}, {match[2]}"
    return variant


def variants():
    yield from (f"search-all-{f}" for f in FORMATS)
    yield "search-bgs"
    yield from (f"search-1000-{f}" for f in FORMATS)
    yield from ["mariadb", "mariadb-quick", "floor", "floor-use", "window", "window-1000",
                "window-small", "button3click"]


class Samples:
    def __init__(self, path):
        # (topology, size, statement, variant) -> {round: (wall, rss, extra...)}
        self.runs = defaultdict(dict)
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


def seconds(s):
    return f"{s[0]:.3f} s ({s[1]:.3f}–{s[2]:.3f})" if s else "–"


def milliseconds(s):
    return f"{s[0] * 1000:.1f} ms ({s[1] * 1000:.1f}–{s[2] * 1000:.1f})" if s else "–"


def mebibytes(s):
    return f"{s[0] / 1024:.1f} MiB ({s[1] / 1024:.1f}–{s[2] / 1024:.1f})" if s else "–"


def times(s):
    return f"{s[0]:.2f}× ({s[1]:.2f}–{s[2]:.2f})" if s else "–"


def quotient(a, b):
    return "–" if a is None or b is None or b == 0 else f"{a / b:.2f}×"


def verdict(s, limit):
    return "–" if s is None else ("met" if s[0] <= limit else "missed")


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
        out += [f"Start-up on one server, `select * from ielog where name like '%no-such-machine%';` "
                f"on the fixture's rows, {a.runs * 10} rounds:", "",
                "| variant | wall time | peak RSS |", "|---|---|---|"]
        for variant, name in (("search", "navlook-search"), ("mariadb", "mariadb --batch")):
            key = (t, "startup", "none", variant)
            out.append(f"| {name} | {milliseconds(s.stats(key, 0))} | {mebibytes(s.stats(key, 1))} |")
        out.append("")
    out += ["| topology | rows in ielog | statement | matching | variant | wall time | peak RSS |",
            "|---|---:|---|---:|---|---|---|"]
    for size in a.sizes:
        for stmt in a.statements:
            for variant in variants():
                key = (t, size, stmt, variant)
                if key not in s.runs:
                    continue
                rss = "–" if variant == "button3click" else mebibytes(s.stats(key, 1))
                out.append(f"| {TOPOLOGIES[t]} | {size} | `{STATEMENTS[stmt]}` | "
                           f"{matches.get((t, size, stmt), '?')} | {label(variant)} | "
                           f"{seconds(s.stats(key, 0))} | {rss} |")
    out += ["", f"Ratios on the {TOPOLOGIES[t]}, round by round (wall time unless said):", "",
            "| rows in ielog | statement | format | every row / floor (use_result) | "
            "every row / mariadb --quick | limit 1000 / floor (use_result) | "
            "peak RSS, limit 1000 / mariadb --quick | peak RSS, every row / mariadb --quick |",
            "|---:|---|---|---|---|---|---|---|"]
    for size in a.sizes:
        for stmt in ("all", "tenth"):
            if stmt not in a.statements:
                continue
            for f in FORMATS:
                k = lambda v: (t, size, stmt, v)
                out.append(
                    f"| {size} | {stmt} | {f} | "
                    f"{times(s.ratio(k(f'search-all-{f}'), k('floor-use'), 0))} | "
                    f"{times(s.ratio(k(f'search-all-{f}'), k('mariadb-quick'), 0))} | "
                    f"{times(s.ratio(k(f'search-1000-{f}'), k('floor-use'), 0))} | "
                    f"{times(s.ratio(k(f'search-1000-{f}'), k('mariadb-quick'), 1))} | "
                    f"{times(s.ratio(k(f'search-all-{f}'), k('mariadb-quick'), 1))} |")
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


def goals_report(s, a):
    t = "single"
    k = lambda size, stmt, v: (t, size, stmt, v)
    out = ["Goals on one server (statement `select * from ielog;` unless said otherwise):", "",
           "| goal | measured | limit | |", "|---|---|---:|---|"]

    def goal(text, r, limit):
        out.append(f"| {text} | {times(r)} | {limit} | {verdict(r, limit)} |")

    start = lambda v: (t, "startup", "none", v)
    if start("search") in s.runs:
        goal("start-up, a search that matches nothing: navlook-search / mariadb --batch, wall time",
             s.ratio(start("search"), start("mariadb"), 0), 1.0)
        goal("start-up, a search that matches nothing: navlook-search / mariadb --batch, peak RSS",
             s.ratio(start("search"), start("mariadb"), 1), 1.1)
    for size in a.sizes:
        for f in FORMATS:
            goal(f"default search, {size} rows, {f}: peak RSS / mariadb --batch --quick",
                 s.ratio(k(size, "all", f"search-1000-{f}"), k(size, "all", "mariadb-quick"), 1), 1.2)
            goal(f"default search, {size} rows, {f}: wall / floor (use_result)",
                 s.ratio(k(size, "all", f"search-1000-{f}"), k(size, "all", "floor-use"), 0), 1.05)
        for f in FORMATS:
            goal(f"every row, {size} rows, {f}: wall / floor (use_result)",
                 s.ratio(k(size, "all", f"search-all-{f}"), k(size, "all", "floor-use"), 0),
                 1.5 if f == "json" else 1.15)
    if "tenth" in a.statements:
        largest = a.sizes[-1]
        goal(f"a tenth matching, {largest} rows, every row in lines: wall / mariadb --batch --quick",
             s.ratio(k(largest, "tenth", "search-all-lines"), k(largest, "tenth", "mariadb-quick"), 0), 1.0)
    previous = None
    for size in sorted(a.sizes, key=int):
        if previous:
            r = quotient(s.median(k(size, "all", "search-all-lines"), 0),
                         s.median(k(previous, "all", "search-all-lines"), 0))
            limit = 1.2 * int(size) / int(previous)
            measured = float(r[:-1]) if r != "–" else None
            out.append(f"| linear: every row in lines, {size} / {previous} rows (medians) | {r} | "
                       f"{limit:g} | {'–' if measured is None else ('met' if measured <= limit else 'missed')} |")
        previous = size
    w = a.window_size
    peak = s.stats(k(w, "all", "window-1000"), 1)
    if peak:
        mib = (peak[0] / 1024, peak[1] / 1024, peak[2] / 1024)
        out.append(f"| window, default search over {w} rows: peak RSS, MiB | {mib[0]:.1f} "
                   f"({mib[1]:.1f}–{mib[2]:.1f}) | 60 | {'met' if mib[0] <= 60 else 'missed'} |")
    goal(f"window, every row of {w}: Button3Click until the pane holds them / navlook-search in lines",
         s.ratio(k(w, "all", "button3click"), k(w, "all", "search-all-lines"), 0), 1.5)
    goal(f"window, after 清除结果 that followed every row of {w}: RSS / a fresh window's after a "
         "search that matched nothing", s.ratio(k(w, "all", "window"), k(w, "all", "window-small"), 2), 1.2)
    return out


def main():
    p = argparse.ArgumentParser()
    p.add_argument("samples")
    p.add_argument("matches")
    p.add_argument("--topologies", required=True)
    p.add_argument("--sizes", required=True)
    p.add_argument("--statements", required=True)
    p.add_argument("--runs", type=int, required=True)
    p.add_argument("--window-size", required=True)
    a = p.parse_args()
    a.topologies, a.sizes, a.statements = (x.split(",") for x in (a.topologies, a.sizes, a.statements))
    s = Samples(a.samples)
    matches = {}
    with open(a.matches) as f:
        for line in f:
            t, size, stmt, count = line.split()
            matches[(t, size, stmt)] = count
    lines = ["# NAVLOOK benchmark", "", machine(a.runs), ""]
    for t in a.topologies:
        lines += topology_report(s, a, t, matches)
    lines += growth_report(s, a)
    if "single" in a.topologies:
        lines += goals_report(s, a)
    print("\n".join(lines))


if __name__ == "__main__":
    main()
