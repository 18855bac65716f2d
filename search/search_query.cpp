#include "search_query.h"

#include <optional>

namespace {

// LIKE's escape character, named in every pattern. Not the backslash: without an ESCAPE
// clause the server takes a backslash in a pattern as its escape (under
// NO_BACKSLASH_ESCAPES too, except against a binary string), so a typed backslash would
// match whatever follows it instead of itself. A byte below 0x40 is never the trail
// byte of a big5, cp932, gbk or sjis character, so the server cannot read it as part of one.
constexpr char PatternEscape = '!';

// The value as LIKE reads it: the escape character stands for itself, and so do % and _
// when literal; otherwise they stay the wildcards they always were.
std::string patternOf(const std::string& value, bool literal) {
    std::string pattern;
    pattern.reserve(value.size());
    for (const char c : value) {
        if (c == PatternEscape || (literal && (c == '%' || c == '_'))) pattern += PatternEscape;
        pattern += c;
    }
    return pattern;
}

// Literals are single-quoted: the library's escaping is made for that quote in every
// sql_mode, while a double-quoted literal can be ended by a typed double quote under
// NO_BACKSLASH_ESCAPES and is an identifier under ANSI_QUOTES.
std::string containsMatch(const char* column, const std::string& value, bool literal,
                          const TEscapeFunction& escape) {
    return std::string(column) + " like '%" + escape(patternOf(value, literal)) + "%' escape '" +
           PatternEscape + "'";
}

// A filter's condition: the whole value, or a pattern within it.
std::string filterMatch(const char* column, const std::string& value, const TSearchRequest& request,
                        const TEscapeFunction& escape) {
    if (request.ExactFilters) return std::string(column) + " = '" + escape(value) + "'";
    return containsMatch(column, value, request.LiteralPatterns, escape);
}

// The condition as the statement writes it; nothing for a bound it may not carry.
std::optional<std::string> timeConditionText(const TTimeCondition& condition, bool literal,
                                             const TEscapeFunction& escape) {
    if (!timeConditionHolds(condition)) return std::nullopt;
    switch (condition.comparison) {
    case TTimeComparison::later:
        return "time>" + condition.bound;
    case TTimeComparison::earlier:
        return "time<" + condition.bound;
    case TTimeComparison::from:
        return "time >= '" + condition.bound + "'";
    case TTimeComparison::before:
        return "time < '" + condition.bound + "'";
    case TTimeComparison::contains:
        break;
    }
    return containsMatch("time", condition.bound, literal, escape);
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
            add(*timeConditionText(*condition, request.LiteralPatterns, escape));
    }
    for (const TTimeCondition& condition : request.TimeConditions) {
        if (auto text = timeConditionText(condition, request.LiteralPatterns, escape))
            add(*text);
        else
            query.TimeFilterRejected = true;
    }
    if (!request.NameFilter.empty()) add(filterMatch("name", request.NameFilter, request, escape));
    if (!request.UrlFilter.empty()) add(filterMatch("url", request.UrlFilter, request, escape));
    if (request.Advanced && !request.IpFilter.empty())
        add(filterMatch("ip", request.IpFilter, request, escape));
    if (request.Advanced && !request.MacFilter.empty())
        add(filterMatch("mac", request.MacFilter, request, escape));

    query.Text = "select * from ielog" + query.Conditions + ';';
    return query;
}

std::string CountStatement(const TSearchQuery& query) {
    return "select count(*) from ielog" + query.Conditions + ';';
}

std::string LimitedStatement(const TSearchQuery& query, std::int64_t rowLimit) {
    return "select * from ielog" + query.Conditions + " limit " + std::to_string(rowLimit) + ';';
}
