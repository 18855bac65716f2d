// One or more reports from a search's request: connect, then for each report its one
// statement, its groups read as the server sends them, into a report sink.
#pragma once

#include <span>

#include "db/connection_options.h"
#include "search/report.h"
#include "search/search_request.h"
#include "search/search_run.h"

// What the reports did. A failure is told as a search's is: the step and the reason.
struct TReportOutcome {
    bool connected = false;
    bool timeFilterRejected = false;
    // The reports that the sink took whole.
    int reportsDone = 0;
    TSearchStep failedStep = TSearchStep::none;
    // The report that failed, where one did after connecting.
    std::optional<TReportKind> failedKind;
    // Empty unless a report failed and something said why.
    TFailureReason reason;
};

// Runs the reports of kinds, in order, into sink, over the rows that request's filters
// select; the request's row limit keeps the first groups of each (every one at INT32_MAX).
// One session for them all; each report is one statement, read-only, its groups summed
// and sorted by the server and read as they arrive, so memory does not grow with the log.
// A report that fails ends there (EndReport with complete false) and no later one runs.
// sink.Finish follows the last. The one error that leaves it is EConvertError for a row
// limit that is not a whole number, raised before anything is connected.
TReportOutcome RunReport(const TSearchRequest& request, const TConnectionOptions& options,
                         std::span<const TReportKind> kinds, TReportSink& sink,
                         const TNotify& notify, const TSessionDiagnostics& diagnostics = {});
