#include "headless_search.h"

#include "cli/csv_record_sink.h"
#include "cli/json_record_sink.h"
#include "cli/stream_line_sink.h"
#include "cli/tsv_record_sink.h"
#include "db/mysql.h"
#include "db/mysqlclass.h"
#include "db/remembered_server.h"
#include "platform/integer_conversion.h"
#include "search/search_run.h"

#include <functional>
#include <memory>

namespace {

// The client library lives from before the search to after it, on every way out.
class TClientLibraryScope {
  public:
    explicit TClientLibraryScope(const std::string& fileName) {
        mysql::LoadClientLibrary(fileName.empty() ? nullptr : fileName.c_str());
    }
    ~TClientLibraryScope() { mysql::FreeClientLibrary(); }
    TClientLibraryScope(const TClientLibraryScope&) = delete;
    TClientLibraryScope& operator=(const TClientLibraryScope&) = delete;
};

std::unique_ptr<TRecordSink> recordSink(TOutputFormat format, std::FILE* out, bool advanced,
                                        TRecordSink::TTextOut text) {
    switch (format) {
    case TOutputFormat::tsv:
        return std::make_unique<TTsvRecordSink>(out, advanced, std::move(text));
    case TOutputFormat::csv:
        return std::make_unique<TCsvRecordSink>(out, advanced, std::move(text));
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

} // namespace

TExitStatus runHeadlessSearch(const TSearchOptions& options, std::FILE* out, std::FILE* err) {
    TClientLibraryScope library(options.libraryFile);
    // Standard output is flushed before anything goes to standard error, so that the two
    // streams, read together, show the search's order.
    auto toErr = [out, err](const std::string& text) {
        std::fflush(out);
        std::fputs(text.c_str(), err);
        std::fputc('\n', err);
        std::fflush(err);
    };
    // In a data format standard output holds records alone; the other lines are text.
    TStreamLineSink lines(out);
    // Quiet, the connect and count lines are dropped; errors still go to standard error.
    TRecordSink::TTextOut textOut = toErr;
    if (options.quiet) textOut = [](const std::string&) {};
    std::unique_ptr<TRecordSink> records =
        recordSink(options.format, out, options.request.Advanced, std::move(textOut));
    if (records && options.skipColumnNames) records->SkipHeader();
    TLineSink& sink = records ? static_cast<TLineSink&>(*records) : lines;

    TSessionDiagnostics diagnostics;
    if (options.verbose) {
        toErr("navlook-search: client library " +
              mysql::ClientLibraryReport(sessionCallsEntryPoint));
        diagnostics = [&toErr](std::string_view step, unsigned int number, std::string_view text) {
            toErr("navlook-search: " + sessionDiagnosticText(step, number, text));
        };
    } else {
        // A server that shows another certificate than before is told in every case: the
        // user has to judge it, and 连接失败 alone would not say so.
        diagnostics = [&toErr](std::string_view step, unsigned int number, std::string_view text) {
            if (step == RememberedServerStep)
                toErr("navlook-search: " + sessionDiagnosticText(step, number, text));
        };
    }
    TExitStatus status = exitNotCounted;
    try {
        const TSearchOutcome outcome =
            RunSearch(options.request, options.connection, sink, toErr, diagnostics);
        status = outcome.count >= 0 && outcome.failedStep == TSearchStep::none ? exitCounted
                                                                               : exitNotCounted;
        // The session's diagnostics tell of its own failures; this one is the search's.
        if (options.verbose && outcome.failedStep == TSearchStep::memory)
            toErr(shortageText(lines.Shortage()));
        // Quiet drops the connect and count lines, which told of the failure: one line
        // still does.
        if (options.quiet && records && status != exitCounted)
            toErr(std::string("navlook-search: ") +
                  (outcome.connected ? "the statement failed" : "the connection failed") +
                  (options.verbose ? "" : "; --verbose tells why"));
        if (records && !records->Stopped())
            tellPartialListing(outcome, options.request.RowLimitText, toErr);
    } catch (const platform::EConvertError& error) {
        toErr(std::string(error.what()) + ".");
        status = exitUsage;
    }
    // Lines lost on the way out (a full disk, a closed pipe) must not pass for a result.
    if (std::fflush(out) != 0 || std::ferror(out)) {
        std::fputs("navlook-search: cannot write standard output\n", err);
        return exitNotCounted;
    }
    return status;
}
