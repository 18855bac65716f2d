// Reports as one HTML page to open in a browser or to mail: per report a chart drawn in
// inline SVG and its table, under the filters and the time they were made for.
#pragma once

#include <cstdio>
#include <memory>

#include "search/report.h"

// The page goes to out as the reports come; each report's chart and table wait until its
// end, since both need its total. The page loads nothing and its policy allows no script:
// every value from the log is text in it, escaped, with its controls and invisible format
// characters shown as signs, and cut in the chart but whole in the table.
std::unique_ptr<TReportSink> htmlReportSink(std::FILE* out, TReportContext context);
