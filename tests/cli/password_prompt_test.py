#!/usr/bin/env python3
"""navlook-search --password-stdin on a terminal, through a pty of the test's own: the
prompt, no echo while it waits, and the terminal's echo back after each signal that ends
the program while it waits, with the status that the signal gives."""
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
PASSWORD = b"typed-secret-2026"


def echo_on(fd):
    return bool(termios.tcgetattr(fd)[3] & termios.ECHO)


class Terminal:
    """navlook-search in a session of its own whose controlling terminal is a new pty."""

    def __init__(self, port, home):
        self.master, self.slave = os.openpty()
        self.screen = b""
        self.echo_at_start = echo_on(self.slave)  # before the program can change it

        def own_terminal():
            fcntl.ioctl(0, termios.TIOCSCTTY, 0)
            resource.setrlimit(resource.RLIMIT_CORE, (0, 0))  # SIGQUIT leaves no core

        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": home,
               "XDG_CONFIG_HOME": home, "LC_ALL": "C.UTF-8"}
        self.process = subprocess.Popen(
            [BINARY, "--password-stdin", "--host", "127.0.0.1", "--port", str(port),
             "--connect-timeout", "5"],
            stdin=self.slave, stdout=subprocess.DEVNULL, stderr=self.slave, env=env,
            start_new_session=True, preexec_fn=own_terminal)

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
            self.process.kill()
            self.process.wait()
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

    def start(self):
        terminal = Terminal(self.port, self.home.name)
        self.addCleanup(terminal.close)
        self.assertTrue(terminal.echo_at_start)
        self.assertTrue(terminal.read_until(b"Password: "), terminal.screen)
        self.assertFalse(echo_on(terminal.slave), "echo is on while the password is typed")
        return terminal

    def test_typed_password_is_not_shown(self):
        terminal = self.start()
        os.write(terminal.master, PASSWORD + b"\n")
        self.assertEqual(terminal.wait(), 1)  # the connection is refused
        self.assertTrue(echo_on(terminal.slave))
        self.assertNotIn(PASSWORD, terminal.screen)

    def test_each_ending_signal_gives_the_echo_back(self):
        # Ctrl-C as typed on the terminal; the others as sent by another process.
        ways = [("Ctrl-C", signal.SIGINT, lambda t: os.write(t.master, b"\x03")),
                ("SIGTERM", signal.SIGTERM, lambda t: t.process.send_signal(signal.SIGTERM)),
                ("SIGHUP", signal.SIGHUP, lambda t: t.process.send_signal(signal.SIGHUP)),
                ("SIGQUIT", signal.SIGQUIT, lambda t: t.process.send_signal(signal.SIGQUIT))]
        for name, number, send in ways:
            with self.subTest(name):
                terminal = self.start()
                send(terminal)
                self.assertEqual(terminal.wait(), -number, "not ended by the signal itself")
                self.assertTrue(echo_on(terminal.slave), "the terminal was left without echo")


if __name__ == "__main__":
    unittest.main()
