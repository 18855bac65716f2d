// One search from the command line: the client library loaded around it, the lines to
// out, the notice and the conversion error to err.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "cli/search_options.h"
#include "db/connection_options.h"

enum TExitStatus {
    exitCounted = 0,    // the count line shows 0 or more
    exitNotCounted = 1, // the connection failed, the count is -1, or the lines were not written
    exitUsage = 2,      // bad usage, or a row limit that does not convert
};

TExitStatus runHeadlessSearch(const TSearchOptions& options, std::FILE* out, std::FILE* err);

// What a run tells on standard error (toErr) while it goes: verbose, the client library's
// line and each diagnostic as it comes, every one kept in told, so that the failure's own
// line after the run is not said twice; otherwise nothing, as that one line says why.
TSessionDiagnostics runDiagnostics(bool verbose,
                                   const std::function<void(const std::string&)>& toErr,
                                   std::vector<std::string>& told);

// Writes one line to err, out flushed first, so that the two streams, read together,
// show the run's order.
std::function<void(const std::string&)> errorLines(std::FILE* out, std::FILE* err);

// "navlook-search: client library ..." where no session could be had of the library.
std::string unusableLibraryLine();
