// The window's search: the result is read on a thread of its own while the window's
// thread keeps its event loop running. The window paints and answers the desktop
// meanwhile, and the lines go into the pane batch by batch as they arrive; the input
// made during the search is not for the window (see busy_window.h), but Esc stops it.
#pragma once

#include <atomic>

#include "db/session_stop.h"
#include "search/search_run.h"

class QPlainTextEdit;

class TPaneSearch {
  public:
    // RunSearch into pane; notify is called on the window's thread. What RunSearch raises
    // is raised here, once the lines written before it are in the pane. Returns once the
    // search has ended, its session closed. Where no thread can be had (a small address
    // space), the search runs on the window's thread alone, which then waits for it.
    TSearchOutcome Run(const TSearchRequest& request, const TConnectionOptions& options,
                       QPlainTextEdit& pane, const TNotify& notify,
                       const TSessionDiagnostics& diagnostics);

    // On the window's thread, while Run runs (from its event loop): the connection is cut,
    // the lines of the listing go again, and Run returns as soon as the reading thread has
    // closed the session, with the lines of a result that broke off.
    void Stop();
    bool Stopped() const { return FStop.Stopped(); }

  private:
    TSessionStop FStop;
    // The way to the reading thread's channel while one is open, for Stop.
    std::atomic<class TPaneChannel*> FChannel = nullptr;
};

// One search that nobody stops: the tests' and the benchmark's way in.
TSearchOutcome runPaneSearch(const TSearchRequest& request, const TConnectionOptions& options,
                             QPlainTextEdit& pane, const TNotify& notify,
                             const TSessionDiagnostics& diagnostics);
