// The reports of one command line (--report): the client library loaded around them, the
// reports to out in the format chosen, the total lines of a data format and every
// failure to err.
#pragma once

#include <cstdio>

#include "cli/headless_search.h"
#include "cli/search_options.h"
#include "search/report.h"

TExitStatus runHeadlessReport(const TSearchOptions& options, std::FILE* out, std::FILE* err);

// The filters of options as a page of reports names them: option and value, in the
// order the statement applies them.
TReportContext reportContext(const TSearchOptions& options, std::string madeAt);
