#include "headless_search.h"

#include "db/mysql.h"
#include "platform/integer_conversion.h"
#include "search/search_run.h"
#include "cli/stream_line_sink.h"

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

} // namespace

TExitStatus runHeadlessSearch(const TSearchOptions& options, std::FILE* out, std::FILE* err) {
    TClientLibraryScope library(options.libraryFile);
    TStreamLineSink sink(out);
    // Standard output is flushed before anything goes to standard error, so that the two
    // streams, read together, show the search's order.
    auto toErr = [out, err](const std::string& text) {
        std::fflush(out);
        std::fputs(text.c_str(), err);
        std::fputc('\n', err);
        std::fflush(err);
    };
    TExitStatus status = exitNotCounted;
    try {
        RunSearch(options.request, options.connection, sink, toErr);
        status = sink.Count().value_or(-1) >= 0 ? exitCounted : exitNotCounted;
    } catch (const EConvertError& error) {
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
