#!/usr/bin/env python3
"""navlook-search as a script uses it: the data formats read back by Python's own readers,
the server reached by port and by socket, and the reasons that --verbose gives.

Runs under ctest against the shared test server (NAVLOOK_TEST_DB_DIR, NAVLOOK_BIN_DIR)."""

import csv
import io
import json
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import unittest

BIN_DIR = os.environ.get("NAVLOOK_BIN_DIR", "")
DB_DIR = os.environ.get("NAVLOOK_TEST_DB_DIR", "")
SOURCE_DIR = os.environ.get("NAVLOOK_SOURCE_DIR", "")
PROGRAM = os.path.join(BIN_DIR, "navlook-search")
SOCKET = os.path.join(DB_DIR, "mysqld.sock")
PASSWORD = b"navlook-test\n"
LOGIN = ["--host", "localhost", "--user", "orv", "--password-stdin"]
CONNECTED = "连接成功\n"


def root_sql(sql, server_socket=SOCKET):
    subprocess.run(["mariadb", "--no-defaults", "-uroot", "--socket=" + server_socket],
                   input=sql.encode(), check=True, capture_output=True)


def run(args, stdin=PASSWORD, env_changes=None, stdout=subprocess.PIPE):
    """The program with no settings file and no keyring of the user's; (status, out, err)."""
    home = tempfile.mkdtemp(prefix="navlook-script-")
    try:
        env = {k: v for k, v in os.environ.items() if k != "DBUS_SESSION_BUS_ADDRESS"}
        env.update(HOME=home, XDG_CONFIG_HOME=home)
        for key, value in (env_changes or {}).items():
            if value is None:
                env.pop(key, None)
            else:
                env[key] = value
        done = subprocess.run([PROGRAM] + args, input=stdin, env=env, stdout=stdout, stderr=subprocess.PIPE,
                              timeout=120)
        return done.returncode, done.stdout, done.stderr.decode("utf-8", "replace")
    finally:
        shutil.rmtree(home)


def sql_literal(value):
    return "NULL" if value is None else "X'" + value.hex() + "'"


# Each value goes into name, url, ip and mac of one row; None is SQL NULL.
HOSTILE = [
    ("comma", b"a,b"),
    ("quote", b'say "hi"'),
    ("tab", b"a\tb"),
    ("newline", b"a\nb"),
    ("carriage return", b"a\rb"),
    ("CRLF", b"line\r\n"),
    ("backslash", b"C:\\dir\\"),
    ("backslash N", b"\\N"),
    ("NULL", None),
    ("empty", b""),
    ("invalid UTF-8", b"ok\xff\xfe"),
    ("truncated sequence", b"\xe4\xb8"),
    ("overlong", b"\xc0\xaf!"),
    ("zero byte", b"a\0b"),
    ("Chinese text", "财务-电脑".encode()),
    ("all at once", b'",\t\r\n\\\xff'),
]
MARK_TIME = "1999-09-09 09:09:09"
COLUMNS = [("name", 64), ("url", 2048), ("ip", 15), ("mac", 17)]


def expected_rows(advanced):
    fields = ["name", "url", "ip", "mac"] if advanced else ["name", "url"]
    return [[MARK_TIME.encode()] + [value] * len(fields) for _, value in HOSTILE]


def read_tsv(out):
    """A reader of the mariadb client's batch format, written from its description."""
    escapes = {"t": b"\t", "n": b"\n", "r": b"\r", "\\": b"\\", "0": b"\0"}

    def field(text):
        if text == b"\\N":
            return None
        value, i = bytearray(), 0
        while i < len(text):
            if text[i:i + 1] == b"\\":
                value += escapes[chr(text[i + 1])]
                i += 2
            else:
                value += text[i:i + 1]
                i += 1
        return bytes(value)

    assert out.endswith(b"\n")
    lines = out[:-1].split(b"\n")
    return lines[0].decode().split("\t"), [[field(f) for f in line.split(b"\t")] for line in lines[1:]]


def read_csv(out):
    # surrogateescape carries bytes that are not UTF-8 through the reader unchanged.
    text = out.decode("utf-8", "surrogateescape")
    rows = [[f.encode("utf-8", "surrogateescape") for f in row]
            for row in csv.reader(io.StringIO(text, newline=""), strict=True)]
    return [f.decode() for f in rows[0]], rows[1:]


def read_json(out):
    assert out.endswith(b"\n")
    return [json.loads(line) for line in out[:-1].split(b"\n")]


TRY_HELP = "Try 'navlook-search --help'.\n"
ACCESS_DENIED = ("navlook-search: connect: 1045 (28000) Access denied for user 'orv'@'localhost' "
                 "(using password: YES)\n")


class RecordFormats(unittest.TestCase):
    """The columns hold bytes for the time of the test, so that bytes that are not UTF-8
    reach the client as a server may send them."""

    @classmethod
    def setUpClass(cls):
        root_sql("use ie;" + "".join(f"alter table ielog modify {c} varbinary({n});" for c, n in COLUMNS) +
                 "".join(f"insert into ielog (time, name, url, ip, mac) values ('{MARK_TIME}'" +
                         f", {sql_literal(v)}" * 4 + ");" for _, v in HOSTILE))

    @classmethod
    def tearDownClass(cls):
        root_sql(f"use ie; delete from ielog where time = '{MARK_TIME}';" +
                 "".join(f"alter table ielog modify {c} varchar({n});" for c, n in COLUMNS))

    def search(self, fmt, *more, advanced=False, err_after=""):
        args = LOGIN + ["--format", fmt, "--time", "=1999-09-09"] + (["--advanced"] if advanced else [])
        status, out, err = run(args + list(more))
        self.assertEqual(status, 0, err)
        self.assertEqual(err, f"{CONNECTED}查询结果：{len(HOSTILE)} 条\n{err_after}")
        return out

    def test_every_field_round_trips(self):
        for advanced in (False, True):
            names = ["time", "name", "url"] + (["ip", "mac"] if advanced else [])
            expected = expected_rows(advanced)
            with self.subTest("tsv", advanced=advanced):
                header, rows = read_tsv(self.search("tsv", advanced=advanced))
                self.assertEqual(header, names)
                self.assertEqual(rows, expected)
            with self.subTest("csv", advanced=advanced):
                out = self.search("csv", advanced=advanced)
                header, rows = read_csv(out)
                self.assertEqual(header, names)
                # NULL and the empty value are alike here.
                self.assertEqual(rows, [[b"" if v is None else v for v in row] for row in expected])
                # Outside the quotes every line ends in CRLF, one per record and the header.
                unquoted = re.sub(rb'"(?:[^"]|"")*"', b"", out)
                self.assertEqual(unquoted.count(b"\n"), len(HOSTILE) + 1)
                self.assertEqual(unquoted.count(b"\r\n"), len(HOSTILE) + 1)
                self.assertNotIn(b"\r", unquoted.replace(b"\r\n", b""))
            with self.subTest("json", advanced=advanced):
                records = read_json(self.search("json", advanced=advanced))
                self.assertEqual([list(r.keys()) for r in records], [names] * len(HOSTILE))
                self.assertEqual([list(r.values()) for r in records],
                                 [[None if v is None else v.decode("utf-8", "replace") for v in row]
                                  for row in expected])

    def test_a_line_break_splits_neither_a_line_nor_a_record(self):
        only_newline = ["--time", "=1999-09-09", "--name", "a\nb"]
        status, out, _ = run(LOGIN + only_newline)
        self.assertEqual(status, 0)
        self.assertEqual(out.decode(), f"{CONNECTED}查询结果：1 条\n日期：{MARK_TIME} - 机器名：a␊b - 网址：a␊b\n")
        for fmt, records in (("tsv", lambda o: read_tsv(o)[1]), ("csv", lambda o: read_csv(o)[1]),
                             ("json", read_json)):
            with self.subTest(fmt):
                status, out, _ = run(LOGIN + ["--format", fmt] + only_newline)
                self.assertEqual(len(records(out)), 1)

    def test_row_limit_applies_to_the_records(self):
        partial = f"navlook-search: listed 2 of {len(HOSTILE)} rows (the row limit); --rows all lists every one\n"
        header, rows = read_tsv(self.search("tsv", "--rows", "2", err_after=partial))
        self.assertEqual(rows, [row[:3] for row in expected_rows(False)[:2]])

    def test_empty_result_and_failures(self):
        cases = [
            # format, options, password, status, standard output, standard error
            ("csv", ["--name", "no such machine"], PASSWORD, 0, b"time,name,url\r\n", CONNECTED + "查询结果：0 条\n"),
            ("tsv", ["--name", "no such machine"], PASSWORD, 0, b"time\tname\turl\n", CONNECTED + "查询结果：0 条\n"),
            ("json", ["--name", "no such machine"], PASSWORD, 0, b"", CONNECTED + "查询结果：0 条\n"),
            ("json", [], b"wrong\n", 1, b"", "连接失败\n查询结果：-1 条\n" + ACCESS_DENIED),
            # Bad usage: nothing on standard output, nothing sent.
            ("csv", ["--time", "2007"], b"wrong\n", 2, b"",
             "navlook-search: option --time takes >DIGITS, <DIGITS or =TEXT, not '2007'\n" + TRY_HELP),
            ("tsv", ["--name", "LAB", "--rows", "abc"], PASSWORD, 2, b"",
             "navlook-search: option --rows takes a whole number from 0, or all, not 'abc'\n" + TRY_HELP),
        ]
        for fmt, more, password, status, out, err in cases:
            with self.subTest(fmt=fmt, options=more):
                self.assertEqual(run(LOGIN + ["--format", fmt] + more, stdin=password), (status, out, err))


    def test_records_that_cannot_be_written_are_no_result(self):
        for fmt in ("tsv", "csv", "json"):
            with self.subTest(fmt):
                with open("/dev/full", "wb") as full:
                    status, _, err = run(LOGIN + ["--format", fmt, "--time", "=1999-09-09"], stdout=full)
                self.assertEqual(status, 1)
                self.assertTrue(err.endswith("navlook-search: cannot write standard output\n"), err)


class ReachingTheServer(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with open(os.path.join(DB_DIR, "port")) as f:
            cls.port = f.read().strip()

    def test_port(self):
        status, out, err = run(["--host", "127.0.0.1", "--port", self.port, "--user", "orv", "--password-stdin",
                                "--name", "LAB", "--format", "tsv"])
        self.assertEqual((status, err), (0, CONNECTED + "查询结果：1 条\n"))
        self.assertIn(b"\tLAB-7\t", out)
        # A port where nothing listens: the option is what reached the server above. Held
        # bound, never listening, for the whole search: a port only found free could be
        # taken by another test's server before the search gets there.
        with socket.socket() as refusing:
            refusing.bind(("127.0.0.1", 0))
            refusing_port = str(refusing.getsockname()[1])
            status, _, err = run(["--host", "127.0.0.1", "--port", refusing_port, "--user", "orv",
                                  "--password-stdin", "--verbose", "--connect-timeout", "5"])
        self.assertEqual(status, 1)
        self.assertRegex(err, r"navlook-search: connect: 2002 .*127\.0\.0\.1")

    def test_socket(self):
        # The library's own default socket points nowhere, so only --socket can reach it.
        nowhere = {"MYSQL_UNIX_PORT": "/nonexistent/mysqld.sock"}
        status, _, err = run(LOGIN + ["--socket", SOCKET, "--name", "LAB"], env_changes=nowhere)
        self.assertEqual((status, err), (0, ""))
        status, out, _ = run(LOGIN + ["--name", "LAB"], env_changes=nowhere)
        self.assertEqual((status, out.decode()), (1, "连接失败\n查询结果：-1 条\n"))


class PasswordOnATerminal(unittest.TestCase):
    def test_typed_password_is_not_shown(self):
        """--password-stdin from a terminal: what is typed does not appear on the screen."""
        import pty
        import select
        import signal
        import termios
        import time
        # No settings file, option file or keyring of the user's, as in run().
        home = tempfile.mkdtemp(prefix="navlook-script-")
        self.addCleanup(shutil.rmtree, home)
        pid, terminal = pty.fork()
        if pid == 0:
            env = {k: v for k, v in os.environ.items() if k != "DBUS_SESSION_BUS_ADDRESS"}
            env.update(HOME=home, XDG_CONFIG_HOME=home)
            os.execve(PROGRAM, [PROGRAM] + LOGIN + ["--socket", SOCKET, "--name", "LAB"], env)
        # Typed once the program has switched the echo off, as a person would after starting it.
        deadline = time.time() + 30
        while termios.tcgetattr(terminal)[3] & termios.ECHO and time.time() < deadline:
            time.sleep(0.05)
        os.write(terminal, b"navlook-test\n")
        screen = b""
        while time.time() < deadline:
            if select.select([terminal], [], [], 0.5)[0]:
                try:
                    data = os.read(terminal, 4096)
                except OSError:
                    break
                if not data:
                    break
                screen += data
        if time.time() >= deadline:
            os.kill(pid, signal.SIGKILL)
        os.waitpid(pid, 0)
        self.assertNotIn(b"navlook-test", screen)
        self.assertIn("查询结果：1 条".encode(), screen)


class Verbose(unittest.TestCase):
    """The library's own error number and text on standard error, and which library."""

    @classmethod
    def setUpClass(cls):
        # A server that lets the user in but has no database ie.
        cls.tmp = tempfile.mkdtemp(prefix="navlook-nodb-")
        fixture = os.path.join(cls.tmp, "users.sql")
        with open(fixture, "w") as f:
            f.write("CREATE USER 'orv'@'localhost' IDENTIFIED BY 'navlook-test';"
                    "CREATE USER 'orv'@'127.0.0.1' IDENTIFIED BY 'navlook-test';"
                    "GRANT SELECT ON ie.* TO 'orv'@'127.0.0.1';")
        cls.server = os.path.join(cls.tmp, "db")
        cls.server_port = subprocess.run([os.path.join(SOURCE_DIR, "tests/server/testdb"), "start", cls.server,
                                          fixture], check=True, capture_output=True, text=True).stdout.strip()
        root_sql("DROP USER IF EXISTS 'navlook_id_only'@'localhost';"
                 "CREATE USER 'navlook_id_only'@'localhost' IDENTIFIED BY 'id-only';"
                 "GRANT SELECT (id) ON ie.ielog TO 'navlook_id_only'@'localhost';")

    @classmethod
    def tearDownClass(cls):
        root_sql("DROP USER IF EXISTS 'navlook_id_only'@'localhost';")
        subprocess.run([os.path.join(SOURCE_DIR, "tests/server/testdb"), "stop", cls.server], check=False)
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def test_reasons(self):
        default_library = r"navlook-search: client library libmariadb\.so\.3 \(/\S*libmariadb\.so\.3\): " \
                          r"(ready|incomplete, without [a-z_ ]+)(; it lacks [a-z_ ]+, which NAVLOOK never calls)?\n"
        # Over the local socket: who listens there, the suite's own server.
        local_peer = r"navlook-search: socket: the local socket \S+/mysqld\.sock: the server runs as \S+ " \
                     r"\(uid \d+\), process \d+; trusted as the system's server or the user's own\n"
        cases = [
            ("refused login", LOGIN, b"wrong\n", 1, default_library + local_peer +
             "navlook-search: connect: 1045 \\(28000\\) Access denied for user 'orv'@'localhost' \\(using password: YES\\)\n"
             "连接失败\n查询结果：-1 条\n"),
            ("missing database",
             ["--host", "127.0.0.1", "--port", self.server_port, "--user", "orv", "--password-stdin"], PASSWORD, 1,
             default_library + "navlook-search: connect: 1049 \\(42000\\) Unknown database 'ie'\n连接失败\n查询结果：-1 条\n"),
            ("statement refused", ["--user", "navlook_id_only", "--password-stdin"], b"id-only\n", 1,
             default_library + local_peer + "连接成功\nnavlook-search: query: 1142 \\(42000\\) SELECT command denied to user "
             "'navlook_id_only'@'localhost' for table `ie`.`ielog`\n查询结果：-1 条\n"),
            ("a file that is no library", LOGIN + ["--library", "/etc/passwd"], PASSWORD, 1,
             "navlook-search: client library /etc/passwd: missing \\(invalid ELF header\\)\n连接失败\n"
             "查询结果：-1 条\n"),
            ("search that succeeds: the library line alone", LOGIN + ["--name", "LAB"], PASSWORD,
             0, default_library + local_peer + "连接成功\n查询结果：1 条\n"),
        ]
        for label, args, password, status, err in cases:
            with self.subTest(label):
                # In a data format every line goes to standard error, in the search's order.
                got_status, _, got_err = run(args + ["--verbose", "--format", "tsv"], stdin=password)
                self.assertEqual(got_status, status, got_err)
                self.assertRegex(got_err, "^" + err + "$")

    def test_library_status(self):
        lib_dir = os.path.join(os.path.dirname(BIN_DIR), "lib")
        for variant, status in (("complete", "ready"), ("no_ping", "incomplete, without mysql_ping")):
            with self.subTest(variant):
                path = os.path.join(lib_dir, f"libfake_client_{variant}.so")
                _, _, err = run(LOGIN + ["--library", path, "--verbose"])
                self.assertTrue(err.startswith(f"navlook-search: client library {path}: {status}\n"), err)

    def test_without_verbose_the_reason_alone(self):
        status, _, err = run(LOGIN, stdin=b"wrong\n")
        self.assertEqual((status, err), (1, ACCESS_DENIED))


class TerminalPrompt(unittest.TestCase):
    """-p asks on the terminal with its echo off: the password typed never shows."""

    def test_the_password_typed_is_not_echoed(self):
        # -p, and a bare password line in ~/.my.cnf, which asks as the mariadb client does.
        for label, args, option_file in [
                ("-p", ["--no-defaults", "-p"], None),
                ("bare password line", [], "[client]\npassword\n")]:
            with self.subTest(label):
                self.prompt_and_search(args, option_file)

    def prompt_and_search(self, args, option_file):
        import pty
        import select
        home = tempfile.mkdtemp(prefix="navlook-tty-")
        try:
            if option_file is not None:
                with open(os.path.join(home, ".my.cnf"), "w") as f:
                    f.write(option_file)
            pid, fd = pty.fork()
            if pid == 0:
                env = {k: v for k, v in os.environ.items()
                       if k not in ("DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR")}
                env.update(HOME=home, XDG_CONFIG_HOME=home)
                os.execve(PROGRAM, [PROGRAM, "-h", "localhost", "-u", "orv"] + args +
                          ["--name", "LAB"], env)
            seen = b""

            def read_until(wanted):
                nonlocal seen
                while wanted not in seen:
                    ready, _, _ = select.select([fd], [], [], 30)
                    self.assertTrue(ready, seen)
                    try:
                        chunk = os.read(fd, 4096)
                    except OSError:
                        break
                    if not chunk:
                        break
                    seen += chunk

            read_until(b"Enter password: ")
            os.write(fd, b"navlook-test\n")
            read_until("查询结果".encode())
            read_until(b"\n" + "日期".encode())
            _, status = os.waitpid(pid, 0)
            os.close(fd)
            self.assertEqual(os.waitstatus_to_exitcode(status), 0, seen)
            self.assertNotIn(b"navlook-test", seen)
            # The terminal ends its lines in CR LF.
            self.assertTrue(seen.startswith(b"Enter password: \r\n" + CONNECTED.encode().replace(b"\n", b"\r\n")), seen)
        finally:
            shutil.rmtree(home)


class Docs(unittest.TestCase):
    def test_the_command_line_page_lists_every_option_of_the_help(self):
        status, out, _ = run(["--help"], stdin=b"")
        self.assertEqual(status, 0)
        options = set(re.findall(r"^  (?:-., |    )(--[a-z-]+)", out.decode(), re.MULTILINE))
        self.assertIn("--format", options)  # the help was read
        with open(os.path.join(SOURCE_DIR, "doc", "command-line.md"), encoding="utf-8") as f:
            page = f.read()
        self.assertEqual(sorted(o for o in options if f"`{o}" not in page), [])


if __name__ == "__main__":
    if not (BIN_DIR and DB_DIR and SOURCE_DIR):
        sys.exit("run through ctest: NAVLOOK_BIN_DIR, NAVLOOK_TEST_DB_DIR, NAVLOOK_SOURCE_DIR")
    unittest.main(verbosity=2)
