#include "search_query.h"

#include <algorithm>
#include <optional>

namespace {

// Literals are single-quoted: the library's escaping is made for that quote in every
// sql_mode, while a double-quoted literal can be ended by a typed double quote under
// NO_BACKSLASH_ESCAPES and is an identifier under ANSI_QUOTES.
std::string containsMatch(const char* column, const std::string& value,
                          const TEscapeFunction& escape) {
    return std::string(column) + " like '%" + escape(value) + "%'";
}

bool allDigits(const std::string& text, std::size_t from) {
    return text.size() > from &&
           std::all_of(text.begin() + static_cast<std::ptrdiff_t>(from), text.end(),
                       [](char c) { return c >= '0' && c <= '9'; });
}

// The time condition, or nothing when the filter is not a valid one.
std::optional<std::string> timeCondition(const std::string& filter, const TEscapeFunction& escape) {
    switch (filter.front()) {
    case '<':
    case '>':
        if (!allDigits(filter, 1)) return std::nullopt;
        return "time" + filter;
    case '=':
        return containsMatch("time", filter.substr(1), escape);
    default:
        return std::nullopt;
    }
}

} // namespace

TSearchQuery BuildSearchQuery(const TSearchRequest& request, const TEscapeFunction& escape) {
    TSearchQuery query;
    bool first = true;
    auto add = [&](const std::string& condition) {
        query.Conditions += first ? " where " : " and ";
        query.Conditions += condition;
        first = false;
    };

    if (!request.TimeFilter.empty()) {
        if (auto condition = timeCondition(request.TimeFilter, escape))
            add(*condition);
        else
            query.TimeFilterRejected = true;
    }
    if (!request.NameFilter.empty()) add(containsMatch("name", request.NameFilter, escape));
    if (!request.UrlFilter.empty()) add(containsMatch("url", request.UrlFilter, escape));
    if (request.Advanced && !request.IpFilter.empty())
        add(containsMatch("ip", request.IpFilter, escape));
    if (request.Advanced && !request.MacFilter.empty())
        add(containsMatch("mac", request.MacFilter, escape));

    query.Text = "select * from ielog" + query.Conditions + ';';
    return query;
}

std::string CountStatement(const TSearchQuery& query) {
    return "select count(*) from ielog" + query.Conditions + ';';
}

std::string LimitedStatement(const TSearchQuery& query, std::int64_t rowLimit) {
    return "select * from ielog" + query.Conditions + " limit " + std::to_string(rowLimit) + ';';
}
