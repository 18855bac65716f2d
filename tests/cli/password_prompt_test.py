#!/usr/bin/env python3
"""navlook-search --password-stdin on a terminal, through a pty of the test's own: the
prompt, no echo while it waits, the terminal's echo back after each signal that ends
the program while it waits, with the status that the signal gives, signals ignored from
the start that stay ignored, and Ctrl-Z."""
import fcntl
import os
import resource
import select
import signal
import socket
import subprocess
import sys
import tempfile
import termios
import time
import unittest

BINARY = sys.argv.pop(1)
# In the sanitizer build the sanitizer's own handlers for SIGSEGV, SIGBUS and SIGFPE end
# the program with its report, after the echo is back.
SANITIZED = "--sanitized" in sys.argv
if SANITIZED:
    sys.argv.remove("--sanitized")
PASSWORD = b"typed-secret-2026"


def ending_signals():
    """Every signal that can be caught and whose default action ends the program, but the
    broken pipe, which navlook-search ignores from the start."""
    alone = {signal.SIGCHLD, signal.SIGCONT, signal.SIGURG, signal.SIGWINCH, signal.SIGKILL,
             signal.SIGSTOP, signal.SIGTSTP, signal.SIGTTIN, signal.SIGTTOU, signal.SIGPIPE}
    named = [s for s in signal.Signals if s not in alone and s < signal.SIGRTMIN]
    return named + list(range(signal.SIGRTMIN, signal.SIGRTMAX + 1))


def signal_name(number):
    try:
        return signal.Signals(number).name
    except ValueError:
        return "SIGRTMIN+%d" % (number - signal.SIGRTMIN)


def echo_on(fd):
    return bool(termios.tcgetattr(fd)[3] & termios.ECHO)


# A session leader that runs the program as its terminal's foreground job, as a shell
# with job control does (a job whose group has no such parent is never stopped), and
# tells on its standard output the job's process id, each stop, and how the job ended.
JOB_SHELL = r"""
import os, signal, sys
pid = os.fork()
if pid == 0:
    os.setpgid(0, 0)
    signal.signal(signal.SIGTTOU, signal.SIG_IGN)
    os.tcsetpgrp(0, os.getpgrp())
    signal.signal(signal.SIGTTOU, signal.SIG_DFL)
    null = os.open(os.devnull, os.O_WRONLY)
    os.dup2(null, 1)
    os.execv(sys.argv[1], sys.argv[1:])
print(pid, flush=True)
while True:
    _, status = os.waitpid(pid, os.WUNTRACED)
    if os.WIFSTOPPED(status):
        print("stopped", flush=True)
    else:
        print("ended", os.waitstatus_to_exitcode(status), flush=True)
        break
"""


class Terminal:
    """navlook-search in a session of its own whose controlling terminal is a new pty;
    with ignored signals that it starts with ignored, or as the job of a shell there."""

    def __init__(self, port, home, ignored=(), as_job=False, asking="--password-stdin"):
        self.master, self.slave = os.openpty()
        self.screen = b""
        self.echo_at_start = echo_on(self.slave)  # before the program can change it

        def own_terminal():
            fcntl.ioctl(0, termios.TIOCSCTTY, 0)
            resource.setrlimit(resource.RLIMIT_CORE, (0, 0))  # SIGQUIT leaves no core
            for number in ignored:
                signal.signal(number, signal.SIG_IGN)

        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": home,
               "XDG_CONFIG_HOME": home, "LC_ALL": "C.UTF-8"}
        program = [BINARY, asking, "--host", "127.0.0.1", "--port", str(port),
                   "--connect-timeout", "5"]
        if as_job:
            program = [sys.executable, "-c", JOB_SHELL] + program
        self.process = subprocess.Popen(
            program, stdin=self.slave, stdout=subprocess.PIPE if as_job else subprocess.DEVNULL,
            stderr=self.slave, env=env, start_new_session=True, preexec_fn=own_terminal)
        self.job = int(self.process.stdout.readline()) if as_job else self.process.pid

    def told(self):
        """The job shell's next report."""
        return self.process.stdout.readline().decode().strip()

    def read_until(self, text, seconds=20):
        # Loosely bounded, only so that a fault ends as a failure.
        end = time.monotonic() + seconds
        while text not in self.screen and time.monotonic() < end:
            ready, _, _ = select.select([self.master], [], [], 0.2)
            if ready:
                try:
                    self.screen += os.read(self.master, 4096)
                except OSError:
                    break
        return text in self.screen

    def wait(self):
        try:
            return self.process.wait(timeout=20)
        finally:
            self.read_until(b"\0", seconds=0.3)  # what is left on the screen

    def close(self):
        if self.process.poll() is None:
            if self.job != self.process.pid:
                os.kill(self.job, signal.SIGKILL)
            self.process.kill()
            self.process.wait()
        if self.process.stdout:
            self.process.stdout.close()
        os.close(self.master)
        os.close(self.slave)


class PasswordPrompt(unittest.TestCase):
    def setUp(self):
        self.home = tempfile.TemporaryDirectory()
        # Bound and never listening: a connection there is refused at once.
        self.refusing = socket.socket()
        self.refusing.bind(("127.0.0.1", 0))
        self.port = self.refusing.getsockname()[1]

    def tearDown(self):
        self.refusing.close()
        self.home.cleanup()

    def start(self, **how):
        terminal = Terminal(self.port, self.home.name, **how)
        self.addCleanup(terminal.close)
        self.assertTrue(terminal.echo_at_start)
        self.assertTrue(terminal.read_until(b"Enter password: "), terminal.screen)
        self.assertFalse(echo_on(terminal.slave), "echo is on while the password is typed")
        return terminal

    def test_both_ways_ask_alike(self):
        # -p and --password-stdin on a terminal: one prompt, as the mariadb client's.
        for asking in ("-p", "--password-stdin"):
            with self.subTest(asking):
                terminal = self.start(asking=asking)
                self.assertTrue(terminal.screen.startswith(b"Enter password: "), terminal.screen)
                os.write(terminal.master, PASSWORD + b"\n")
                self.assertEqual(terminal.wait(), 1)  # the connection is refused

    def test_typed_password_is_not_shown(self):
        terminal = self.start()
        os.write(terminal.master, PASSWORD + b"\n")
        self.assertEqual(terminal.wait(), 1)  # the connection is refused
        self.assertTrue(echo_on(terminal.slave))
        self.assertNotIn(PASSWORD, terminal.screen)

    def test_each_ending_signal_gives_the_echo_back(self):
        # Ctrl-C and Ctrl-\ as typed on the terminal; every other one as sent by another
        # process: USR1, ALRM, XCPU, the real-time signals and the rest alike.
        ways = [("Ctrl-C", signal.SIGINT, lambda t: os.write(t.master, b"\x03")),
                ("Ctrl-\\", signal.SIGQUIT, lambda t: os.write(t.master, b"\x1c"))]
        ways += [(signal_name(n), n, lambda t, n=n: t.process.send_signal(n))
                 for n in ending_signals()]
        for name, number, send in ways:
            with self.subTest(name):
                terminal = self.start()
                send(terminal)
                status = terminal.wait()
                if SANITIZED and number in (signal.SIGSEGV, signal.SIGBUS, signal.SIGFPE):
                    self.assertIn(status, (-number, 1))
                else:
                    self.assertEqual(status, -number, "not ended by the signal itself")
                self.assertTrue(echo_on(terminal.slave), "the terminal was left without echo")

    def test_signals_ignored_from_the_start_stay_ignored(self):
        # nohup's SIGHUP; a shell's background job starts with SIGINT and SIGQUIT ignored.
        for number in (signal.SIGHUP, signal.SIGINT, signal.SIGQUIT, signal.SIGTERM):
            with self.subTest(signal.Signals(number).name):
                terminal = self.start(ignored=(number,))
                terminal.process.send_signal(number)
                os.write(terminal.master, PASSWORD + b"\n")
                self.assertEqual(terminal.wait(), 1, "the signal ended the prompt")
                self.assertTrue(echo_on(terminal.slave))

    def test_each_stop_has_the_echo_on_and_continues_without(self):
        ways = [("Ctrl-Z", lambda t: os.write(t.master, b"\x1a")),
                ("SIGTSTP", lambda t: os.kill(t.job, signal.SIGTSTP)),
                ("SIGTTIN", lambda t: os.kill(t.job, signal.SIGTTIN)),
                ("SIGTTOU", lambda t: os.kill(t.job, signal.SIGTTOU))]
        for name, stop in ways:
            with self.subTest(name):
                self.stop_and_continue(stop)

    def stop_and_continue(self, stop):
        terminal = self.start(as_job=True)
        stop(terminal)
        self.assertEqual(terminal.told(), "stopped")
        self.assertTrue(echo_on(terminal.slave), "stopped with the echo off")
        os.kill(terminal.job, signal.SIGCONT)
        # Loosely bounded, only so that a fault ends as a failure.
        end = time.monotonic() + 20
        while echo_on(terminal.slave) and time.monotonic() < end:
            time.sleep(0.05)
        self.assertFalse(echo_on(terminal.slave), "the echo stayed on after SIGCONT")
        os.write(terminal.master, PASSWORD + b"\n")
        self.assertEqual(terminal.told(), "ended 1")  # the connection is refused
        self.assertTrue(echo_on(terminal.slave))
        terminal.read_until(b"\0", seconds=0.3)
        self.assertNotIn(PASSWORD, terminal.screen)


if __name__ == "__main__":
    unittest.main()
