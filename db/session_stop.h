// A stop for a session that runs on another thread: the window's Esc ends the search
// that its reading thread runs, whatever the session waits for at that moment.
#pragma once

#include <atomic>
#include <mutex>

namespace platform {
class SocketDeadline;
}

class TSessionStop {
  public:
    // From any thread, at any time, any number of times: the session's connection is
    // cut and every wait of its library ends at once; a session not yet made does not
    // connect. The cut happens on the session's own thread (see SocketDeadline::stop):
    // the client library frees its connection's state whenever a read fails, so no
    // other thread may reach into the handle, not even to shut its socket down.
    void Stop();
    bool Stopped() const { return FStopped.load(); }

    // The session's side: the deadline that bounds its library calls, from its connect
    // until it lets go of it, before the deadline goes.
    void Attach(platform::SocketDeadline& deadline);
    void Detach();

  private:
    std::mutex FMutex;
    std::atomic<bool> FStopped = false;
    platform::SocketDeadline* FDeadline = nullptr; // guarded by FMutex
};
