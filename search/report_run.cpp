#include "report_run.h"

#include <charconv>
#include <climits>
#include <optional>
#include <string_view>

#include "db/mysqlclass.h"
#include "platform/integer_conversion.h"
#include "search/report_query.h"
#include "search/search_query.h"

namespace {

// A count as the server sent it; nothing for what is no count.
std::optional<std::int64_t> countOf(const std::optional<std::string_view>& text) {
    if (!text) return std::nullopt;
    std::int64_t count = -1;
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), count);
    if (error != std::errc() || end != text->data() + text->size() || count < 0)
        return std::nullopt;
    return count;
}

std::int64_t groupLimitOf(const std::string& rowLimitText) {
    const std::int32_t limit = platform::strToInt(rowLimitText);
    if (limit == INT32_MAX) return EveryGroup;
    return limit < 0 ? 0 : limit;
}

// What reading one report's result gave.
struct TReportReading {
    std::int64_t visits = 0;
    std::int64_t groups = 0;
    bool complete = false;
    TSearchStep failedStep = TSearchStep::none;
};

TReportReading readReport(TMySQLClass& session, std::int64_t groupLimit, TReportSink& sink) {
    TReportReading reading;
    bool malformed = false;
    bool first = true;
    TReportGroup group;
    while (session.StreamNext()) {
        if (sink.Stopped()) {
            session.AbandonStream();
            reading.failedStep = TSearchStep::output;
            return reading;
        }
        const std::optional<std::int64_t> visits = countOf(session.FieldViewOrNullByIndex(2));
        const std::optional<std::int64_t> groups = countOf(session.FieldViewOrNullByIndex(3));
        if (!visits || !groups) {
            malformed = true;
            continue;
        }
        if (first) {
            reading.visits = *visits;
            reading.groups = *groups;
            first = false;
        }
        if (groupLimit == 0) continue;
        const std::optional<std::int64_t> count = countOf(session.FieldViewOrNullByIndex(1));
        if (!count) {
            malformed = true;
            continue;
        }
        const std::optional<std::string_view> label = session.FieldViewOrNullByIndex(0);
        if (label)
            group.label.emplace(*label);
        else
            group.label.reset();
        group.visits = *count;
        sink.AddGroup(group);
    }
    if (session.StreamBroken() || malformed) {
        reading.failedStep = TSearchStep::rows;
    } else if (sink.Stopped()) {
        reading.failedStep = TSearchStep::output;
    } else {
        reading.complete = true;
    }
    return reading;
}

} // namespace

TReportOutcome RunReport(const TSearchRequest& request, const TConnectionOptions& options,
                         std::span<const TReportKind> kinds, TReportSink& sink,
                         const TNotify& notify, const TSessionDiagnostics& diagnostics) {
    const std::int64_t groupLimit = groupLimitOf(request.RowLimitText);
    TReportOutcome outcome;
    TMySQLClass session(request.Host, request.User, request.Password, SearchDatabase, options,
                        KeepingReason(outcome.reason, diagnostics));
    outcome.connected = session.Connected();

    const TSearchQuery query = BuildNoticedQuery(request, session, notify);
    outcome.timeFilterRejected = query.TimeFilterRejected;

    if (!outcome.connected) {
        outcome.failedStep = TSearchStep::connect;
    } else {
        for (const TReportKind kind : kinds) {
            sink.BeginReport(kind);
            TReportReading reading;
            if (session.QueryStreamed(ReportStatement(kind, query, groupLimit)))
                reading = readReport(session, groupLimit, sink);
            else
                reading.failedStep = TSearchStep::query;
            sink.EndReport(reading.visits, reading.groups, reading.complete);
            if (!reading.complete) {
                outcome.failedStep = reading.failedStep;
                outcome.failedKind = kind;
                break;
            }
            ++outcome.reportsDone;
        }
    }
    // Writing the end waits on whoever reads it; the deadline is for the server.
    session.PauseDeadline();
    sink.Finish();
    session.ResumeDeadline();
    if (outcome.failedStep == TSearchStep::none && sink.Stopped())
        outcome.failedStep = TSearchStep::output;
    if (outcome.failedStep == TSearchStep::none) outcome.reason = {};
    return outcome;
}
