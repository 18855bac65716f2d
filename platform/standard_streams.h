// What a command-line program does first of all: make sure that descriptors 0 to 2 are
// its standard streams and that a reader who goes away ends nothing but its writes.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "platform/secret_text.h"

struct termios;

namespace platform {

struct StandardStreamsAtStart {
    bool inputClosed = false;
    bool outputClosed = false;
    bool errorClosed = false;
};

// Puts /dev/null on each of descriptors 0, 1 and 2 that is not open, before any file or
// socket can take its number (a connection on descriptor 1 would receive the program's
// lines). Says which were closed.
StandardStreamsAtStart openStandardStreams();

// A closed pipe then fails the write with EPIPE instead of killing the program.
void ignoreBrokenPipes();

// While it lives, a terminal on the descriptor shows nothing that is typed on it, so that
// a password typed there is not on the screen; nothing changes for a pipe or a file.
// Every signal that can be caught and would end the program meanwhile (SIGINT, SIGTERM,
// SIGHUP, SIGQUIT, SIGUSR1, SIGALRM, SIGXCPU, SIGSEGV sent by kill, the real-time ones,
// ...) gives the terminal its echo back before the signal ends the program as it would
// have (the status that the signal gives, or the handler that was there before); one
// that was ignored stays ignored. Ctrl-Z (SIGTSTP), SIGTTIN and SIGTTOU stop it with the
// echo on, and it is off again once the program continues. One at a time: the signals'
// handlers are the process's.
class TerminalEchoOff {
  public:
    explicit TerminalEchoOff(int fd);
    ~TerminalEchoOff();
    TerminalEchoOff(const TerminalEchoOff&) = delete;
    TerminalEchoOff& operator=(const TerminalEchoOff&) = delete;
    // Whether the echo was switched off (the descriptor is a terminal).
    bool active() const { return FActive; }
    // Writes the text to that terminal (not to a redirected standard stream); nothing
    // when the echo was not switched off.
    void say(const char* text) const;

  private:
    int FFd;
    bool FActive = false;
};

// Asks on the controlling terminal, with its echo off, and reads one line (without its
// end, at most maxBytes). Nothing when the program has no terminal, or the line is
// longer.
std::optional<SecretText> askTerminal(const char* prompt, std::size_t maxBytes);

} // namespace platform
