#include "search_query.h"

#include <optional>

namespace {

// Literals are single-quoted: the library's escaping is made for that quote in every
// sql_mode, while a double-quoted literal can be ended by a typed double quote under
// NO_BACKSLASH_ESCAPES and is an identifier under ANSI_QUOTES.
std::string containsMatch(const char* column, const std::string& value,
                          const TEscapeFunction& escape) {
    return std::string(column) + " like '%" + escape(value) + "%'";
}

// The condition as the statement writes it; nothing for a bound it may not carry.
std::optional<std::string> timeConditionText(const TTimeCondition& condition,
                                             const TEscapeFunction& escape) {
    if (!timeConditionHolds(condition)) return std::nullopt;
    switch (condition.comparison) {
    case TTimeComparison::later:
        return "time>" + condition.bound;
    case TTimeComparison::earlier:
        return "time<" + condition.bound;
    case TTimeComparison::contains:
        break;
    }
    return containsMatch("time", condition.bound, escape);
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
        const std::optional<TTimeCondition> condition = parseTimeFilter(request.TimeFilter);
        if (!condition)
            query.TimeFilterRejected = true;
        else
            add(*timeConditionText(*condition, escape));
    }
    for (const TTimeCondition& condition : request.TimeConditions) {
        if (auto text = timeConditionText(condition, escape))
            add(*text);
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
