// The window's search: the result is read on a thread of its own while the window's
// thread puts the lines into the pane, so that the pane takes one batch while the server
// sends the next. The window's thread does nothing else meanwhile, as before: it waits
// for the lines and the notices, and takes no input.
#pragma once

#include "search/search_run.h"

class QPlainTextEdit;

// RunSearch into pane; notify is called on the window's thread. What RunSearch raises is
// raised here, once the lines written before it are in the pane. Where no thread can be
// had (a small address space), the search runs on the window's thread alone.
TSearchOutcome runPaneSearch(const TSearchRequest& request, const TConnectionOptions& options,
                             QPlainTextEdit& pane, const TNotify& notify,
                             const TSessionDiagnostics& diagnostics);
