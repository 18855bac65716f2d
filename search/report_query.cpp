#include "report_query.h"

namespace {

// Whether the url starts with a scheme and "://": the scheme is a letter, then letters,
// digits, "+", "-" or "." (RFC 3986). A "://" further on (in a query, "a.com/?r=http://b")
// is no scheme's, and the visit is a.com's.
std::string startsWithScheme(const std::string& column) {
    return "(locate('://', " + column + ") > 0 and substring_index(" + column +
           ", '://', 1) regexp '^[A-Za-z][A-Za-z0-9+.-]*$')";
}

// Several uses of a part of the host's expression: it is spelt out each time, since the
// server has no name for it within one row's expression.
std::string authority(const std::string& column) {
    const std::string afterScheme = "if(" + startsWithScheme(column) + ", substring(" + column +
                                    ", locate('://', " + column + ") + 3), " + column + ")";
    return "substring_index(substring_index(substring_index(" + afterScheme +
           ", '/', 1), '?', 1), '#', 1)";
}

// The value of the report's groups. Texts are grouped as they are, byte by byte in
// utf8mb4 and without the pad collations' blank trimming: machines that differ only in
// letter case or a trailing blank are different machines, and the empty name is not a
// blank one. The conversion also makes the statement the same whatever the column's
// character set.
std::string groupValue(TReportKind kind) {
    auto exact = [](const std::string& value) {
        return "convert(" + value + " using utf8mb4) collate utf8mb4_nopad_bin";
    };
    switch (kind) {
    case TReportKind::machines:
        return exact("name");
    case TReportKind::sites:
        return exact(SiteHostExpression("url"));
    case TReportKind::days:
        return "date(time)";
    case TReportKind::hours:
        return "hour(time)";
    case TReportKind::ips:
        return exact("ip");
    case TReportKind::macs:
        return exact("mac");
    }
    return exact("name");
}

bool inTimeOrder(TReportKind kind) {
    return kind == TReportKind::days || kind == TReportKind::hours;
}

} // namespace

std::string SiteHostExpression(const std::string& column) {
    const std::string a = authority(column);
    const std::string colon = "locate(':', " + a + ")";
    // A scheme without "//": the character after its ":" is no port's digit.
    const std::string noHost = "not " + startsWithScheme(column) + " and " + colon +
                               " > 0 and ascii(substring(" + a + ", " + colon +
                               " + 1)) not between 48 and 57";
    const std::string host = "substring_index(" + a + ", '@', -1)";
    const std::string bracketEnd = "locate(']', " + host + ")";
    const std::string withoutPort = "if(left(" + host + ", 1) = '[', if(" + bracketEnd +
                                    " > 0, left(" + host + ", " + bracketEnd + "), " + host +
                                    "), substring_index(" + host + ", ':', 1))";
    // Cut to a length that no host name passes, the server groups the hosts in memory: the
    // url's own length (2,048) would make its grouping table a third slower.
    return "cast(lower(if(" + noHost + ", concat(substring_index(" + a + ", ':', 1), ':'), " +
           withoutPort + ")) as char(255))";
}

std::string ReportStatement(TReportKind kind, const TSearchQuery& query, std::int64_t groupLimit) {
    const std::string grouped = "select " + groupValue(kind) +
                                " as report_group, count(*) as report_visits from ielog" +
                                query.Conditions + " group by report_group";
    if (groupLimit == 0)
        return "select null, null, coalesce(sum(report_visits), 0), count(*) from (" + grouped +
               ") as report_groups;";
    // The totals come with every group, counted over all of them before the limit cuts.
    std::string text = "select " + groupValue(kind) +
                       " as report_group, count(*) as report_visits, sum(count(*)) over (), "
                       "count(*) over () from ielog" +
                       query.Conditions + " group by report_group order by ";
    // The group's value breaks ties of the count, so that the order is the same each time.
    text += inTimeOrder(kind) ? "report_group" : "report_visits desc, report_group";
    if (groupLimit != EveryGroup) text += " limit " + std::to_string(groupLimit);
    return text + ';';
}
