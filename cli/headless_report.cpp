#include "headless_report.h"

#include <algorithm>
#include <climits>
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

#include "cli/client_library_scope.h"
#include "cli/headless_search.h"
#include "cli/html_report_sink.h"
#include "cli/lines_report_sink.h"
#include "cli/record_report_sink.h"
#include "db/mysql.h"
#include "db/mysqlclass.h"
#include "platform/integer_conversion.h"
#include "search/report_run.h"
#include "search/time_filter.h"

namespace {

std::string localTimeNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    char text[32] = "";
    if (localtime_r(&now, &local) != nullptr)
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

// A time condition as its option writes it back: --time's with its comparison, a bound
// as the time it stands for.
std::string timeConditionText(const TTimeCondition& condition) {
    switch (condition.comparison) {
    case TTimeComparison::later:
        return ">" + condition.bound;
    case TTimeComparison::earlier:
        return "<" + condition.bound;
    case TTimeComparison::from:
        return condition.bound;
    case TTimeComparison::before:
        return condition.bound;
    case TTimeComparison::contains:
        break;
    }
    return "=" + condition.bound;
}

const char* stepText(TSearchStep step) {
    switch (step) {
    case TSearchStep::connect:
        return "the connection failed";
    case TSearchStep::query:
        return "the statement failed";
    case TSearchStep::rows:
        return "the result broke off";
    case TSearchStep::memory:
        return "the memory ran out";
    case TSearchStep::output:
        return "the output could take no more";
    case TSearchStep::none:
        break;
    }
    return "it failed";
}

} // namespace

TReportContext reportContext(const TSearchOptions& options, std::string madeAt) {
    TReportContext context;
    const TSearchRequest& r = options.request;
    for (const TTimeCondition& condition : r.TimeConditions)
        context.filters.emplace_back(condition.comparison == TTimeComparison::from     ? "--since"
                                     : condition.comparison == TTimeComparison::before ? "--until"
                                                                                       : "--time",
                                     timeConditionText(condition));
    if (!r.NameFilter.empty()) context.filters.emplace_back("--name", r.NameFilter);
    if (!r.UrlFilter.empty()) context.filters.emplace_back("--url", r.UrlFilter);
    if (r.Advanced && !r.IpFilter.empty()) context.filters.emplace_back("--ip", r.IpFilter);
    if (r.Advanced && !r.MacFilter.empty()) context.filters.emplace_back("--mac", r.MacFilter);
    if (r.Advanced) context.filters.emplace_back("--advanced", "");
    if (r.ExactFilters) context.filters.emplace_back("--exact", "");
    if (r.LiteralPatterns) context.filters.emplace_back("--literal", "");
    context.filters.emplace_back("--rows", r.RowLimitText == std::to_string(INT32_MAX)
                                               ? std::string("all")
                                               : r.RowLimitText);
    context.madeAt = std::move(madeAt);
    return context;
}

TExitStatus runHeadlessReport(const TSearchOptions& options, std::FILE* out, std::FILE* err) {
    TClientLibraryScope library(options.libraryFile);
    const std::function<void(const std::string&)> toErr = errorLines(out, err);
    std::unique_ptr<TReportSink> sink;
    switch (options.format) {
    case TOutputFormat::lines:
        sink = std::make_unique<TLinesReportSink>(out);
        break;
    case TOutputFormat::html:
        sink = htmlReportSink(out, reportContext(options, localTimeNow()));
        break;
    case TOutputFormat::tsv:
    case TOutputFormat::csv:
    case TOutputFormat::json: {
        TRecordReportSink::TTextOut text = [&toErr](const std::string& line) {
            toErr("navlook-search: " + line);
        };
        if (options.quiet) text = [](const std::string&) {};
        auto records = recordReportSink(options.format, out, std::move(text), options.spreadsheet);
        if (options.skipColumnNames) records->SkipHeader();
        sink = std::move(records);
        break;
    }
    }

    std::vector<std::string> told;
    const TSessionDiagnostics diagnostics = runDiagnostics(options.verbose, toErr, told);
    TExitStatus status = exitNotCounted;
    try {
        const TReportOutcome outcome = RunReport(options.request, options.connection,
                                                 options.reports, *sink, toErr, diagnostics);
        if (outcome.failedStep == TSearchStep::none) {
            status = exitCounted;
        } else if (outcome.failedStep != TSearchStep::output) {
            // A report that failed says so in every case: its output holds nothing of it.
            std::string line = "navlook-search: ";
            if (outcome.failedKind)
                line += "report " + std::string(ReportKindName(*outcome.failedKind)) + ": ";
            // As a search's: the reason, where the session told one, and once.
            if (!outcome.reason.empty())
                line += FailureReasonText(outcome.reason);
            else if (const std::string unusable = unusableLibraryLine();
                     !outcome.connected && !unusable.empty())
                line = unusable;
            else
                line += stepText(outcome.failedStep);
            if (std::find(told.begin(), told.end(), line) == told.end()) toErr(line);
        }
    } catch (const platform::EConvertError& error) {
        toErr(std::string(error.what()) + ".");
        status = exitUsage;
    }
    const bool outOfRoom = sink->OutOfRoom();
    sink.reset();
    if (outOfRoom && status == exitCounted) {
        toErr("navlook-search: a report's groups outgrew their memory, and the temporary folder "
              "($TMPDIR, else /tmp) could not take the rest; the page says which report");
        status = exitNotCounted;
    }
    if (std::fflush(out) != 0 || std::ferror(out)) {
        std::fputs("navlook-search: cannot write standard output\n", err);
        return exitNotCounted;
    }
    return status;
}
