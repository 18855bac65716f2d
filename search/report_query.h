// The one statement of a report: the search's conditions, the visits grouped on the
// server by the report's value and sorted there.
#pragma once

#include <cstdint>
#include <string>

#include "search/report.h"
#include "search/search_query.h"

// A report's groups where every group is wanted.
inline constexpr std::int64_t EveryGroup = -1;

// The statement for kind over the rows that query selects. Each row of its result is one
// group: its value as the report shows it, its visits, every visit of the report and the
// number of its groups (the last two the same on every row). groupLimit keeps the first
// groups of the report's order; 0 gives one row with the last two columns alone.
std::string ReportStatement(TReportKind kind, const TSearchQuery& query, std::int64_t groupLimit);

// The web host of the url column's value, as the server computes it: what follows the
// scheme's "://" (the whole text without one), up to the first "/", "?" or "#", after the
// last "@", before the port's ":"; an IPv6 address keeps its brackets; in lower case; at
// most its first 255 characters (a host name has at most 253). A text without "://" whose
// first ":" is not followed by a digit ("javascript:alert(1)", "mailto:...") has no host,
// and counts under its scheme and that ":" ("javascript:").
std::string SiteHostExpression(const std::string& column);
