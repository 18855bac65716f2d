// One search from the command line: the client library loaded around it, the lines to
// out, the notice and the conversion error to err.
#pragma once

#include <cstdio>

#include "cli/search_options.h"

enum TExitStatus {
    exitCounted = 0,    // the count line shows 0 or more
    exitNotCounted = 1, // the connection failed, the count is -1, or the lines were not written
    exitUsage = 2,      // bad usage, or a row limit that does not convert
};

TExitStatus runHeadlessSearch(const TSearchOptions& options, std::FILE* out, std::FILE* err);
