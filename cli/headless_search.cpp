#include "headless_search.h"

#include "cli/client_library_scope.h"
#include "cli/csv_record_sink.h"
#include "cli/json_record_sink.h"
#include "cli/stream_line_sink.h"
#include "cli/tsv_record_sink.h"
#include "db/mysql.h"
#include "db/mysqlclass.h"
#include "platform/integer_conversion.h"
#include "search/search_run.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

std::unique_ptr<TRecordSink> recordSink(TOutputFormat format, std::FILE* out, bool advanced,
                                        bool spreadsheet, TRecordSink::TTextOut text) {
    switch (format) {
    case TOutputFormat::tsv:
        return std::make_unique<TTsvRecordSink>(out, advanced, std::move(text));
    case TOutputFormat::csv:
        return std::make_unique<TCsvRecordSink>(out, advanced, std::move(text), spreadsheet);
    case TOutputFormat::json:
        return std::make_unique<TJsonRecordSink>(out, advanced, std::move(text));
    case TOutputFormat::lines:
    case TOutputFormat::html: // reports alone, refused for a listing
        break;
    }
    return nullptr;
}

// A listing that stopped at the row limit before the count, in a format that a script
// reads: how many of how many, and how to get all.
void tellPartialListing(const TSearchOutcome& outcome, const std::string& rowLimit,
                        const std::function<void(const std::string&)>& toErr) {
    // Fewer rows than the limit: the listing ended otherwise, and says so itself.
    if (outcome.count <= outcome.rowsListed || outcome.rowsListed < platform::strToInt(rowLimit))
        return;
    toErr("navlook-search: listed " + std::to_string(outcome.rowsListed) + " of " +
          std::to_string(outcome.count) + " rows (the row limit); --rows all lists every one");
}

// Why the lines that lines keeps until the count line found no room.
const char* shortageText(TLineListing::TShortage shortage) {
    switch (shortage) {
    case TLineListing::TShortage::readBack:
        return "navlook-search: the listing's lines could not be read back from the temporary "
               "folder";
    case TLineListing::TShortage::temporaryFile:
        return "navlook-search: the listing's lines outgrew the space of the temporary folder";
    case TLineListing::TShortage::memory:
    case TLineListing::TShortage::none:
        break;
    }
    return "navlook-search: the listing's lines outgrew the memory available";
}

// Whether the library lacks an entry point that a session needs, so that no session told
// anything: the library's report is the reason then.
bool libraryUnusable() {
    if (!mysql::ClientLibraryLoaded()) return true;
    for (std::string_view name : mysql::MissingEntryPoints())
        if (sessionCallsEntryPoint(name)) return true;
    return false;
}

std::string libraryLine() {
    return "navlook-search: client library " + mysql::ClientLibraryReport(sessionCallsEntryPoint);
}

// The one line that says why a search that ran failed: its own shortage of room, the
// session's first diagnostic (the deadline's cut before the library's word for it), or the
// library that could not be used.
std::string failureLine(const TSearchOutcome& outcome, const TLineListing& lines) {
    if (outcome.failedStep == TSearchStep::memory) return shortageText(lines.Shortage());
    if (!outcome.reason.empty()) return "navlook-search: " + FailureReasonText(outcome.reason);
    if (!outcome.connected) {
        if (std::string line = unusableLibraryLine(); !line.empty()) return line;
    }
    return std::string("navlook-search: ") +
           (outcome.connected ? "the statement failed" : "the connection failed");
}

} // namespace

TSessionDiagnostics runDiagnostics(bool verbose,
                                   const std::function<void(const std::string&)>& toErr,
                                   std::vector<std::string>& told) {
    if (!verbose) return {};
    told.push_back(libraryLine());
    toErr(told.back());
    return [&toErr, &told](std::string_view step, unsigned int number, std::string_view sqlState,
                           std::string_view text) {
        told.push_back("navlook-search: " +
                       FailureReasonText(
                           {std::string(step), number, std::string(sqlState), std::string(text)}));
        toErr(told.back());
    };
}

std::string unusableLibraryLine() {
    return libraryUnusable() ? libraryLine() : std::string();
}

std::function<void(const std::string&)> errorLines(std::FILE* out, std::FILE* err) {
    return [out, err](const std::string& text) {
        std::fflush(out);
        std::fputs(text.c_str(), err);
        std::fputc('\n', err);
        std::fflush(err);
    };
}

TExitStatus runHeadlessSearch(const TSearchOptions& options, std::FILE* out, std::FILE* err) {
    TClientLibraryScope library(options.libraryFile);
    const std::function<void(const std::string&)> toErr = errorLines(out, err);
    // In a data format standard output holds records alone; the other lines are text.
    TStreamLineSink lines(out);
    // Quiet, the connect and count lines are dropped; errors still go to standard error.
    TRecordSink::TTextOut textOut = toErr;
    if (options.quiet) textOut = [](const std::string&) {};
    std::unique_ptr<TRecordSink> records = recordSink(options.format, out, options.request.Advanced,
                                                      options.spreadsheet, std::move(textOut));
    if (records && options.skipColumnNames) records->SkipHeader();
    TLineSink& sink = records ? static_cast<TLineSink&>(*records) : lines;

    // Verbose, every diagnostic as it comes (what the session saw on the local socket
    // among them), and the library line: the failure's own line then says nothing twice.
    // Otherwise the one line after the search says why it failed, in every format.
    std::vector<std::string> told;
    const TSessionDiagnostics diagnostics = runDiagnostics(options.verbose, toErr, told);
    TExitStatus status = exitNotCounted;
    std::string failure;
    bool outputStopped = false;
    try {
        const TSearchOutcome outcome =
            RunSearch(options.request, options.connection, sink, toErr, diagnostics);
        status = outcome.count >= 0 && outcome.failedStep == TSearchStep::none ? exitCounted
                                                                               : exitNotCounted;
        // A sink that could take no more lost its output: that is the failure, said below.
        outputStopped = outcome.failedStep == TSearchStep::output;
        if (status != exitCounted && !outputStopped) failure = failureLine(outcome, lines);
        if (records && !records->Stopped())
            tellPartialListing(outcome, options.request.RowLimitText, toErr);
    } catch (const platform::EConvertError& error) {
        toErr(std::string(error.what()) + ".");
        status = exitUsage;
    }
    // Lines lost on the way out (a full disk, a closed pipe) must not pass for a result,
    // and whatever the search met on the way is no longer the reason.
    if (std::fflush(out) != 0 || std::ferror(out) || outputStopped) {
        std::fputs("navlook-search: cannot write standard output\n", err);
        return exitNotCounted;
    }
    if (!failure.empty() && std::find(told.begin(), told.end(), failure) == told.end())
        toErr(failure);
    return status;
}
