// Turns a search request into the one statement a search sends over ielog.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "search/search_request.h"

struct TSearchQuery {
    std::string Text;
    // The conditions as they follow the table's name in Text: empty, or " where ...".
    std::string Conditions;
    // The time box holds text that is not a valid time filter (parseTimeFilter), or a
    // given time condition's bound is not one to send; no such condition was made.
    bool TimeFilterRejected = false;
};

// Escapes a value for use between the quotes of a string literal.
using TEscapeFunction = std::function<std::string(const std::string&)>;

TSearchQuery BuildSearchQuery(const TSearchRequest& request, const TEscapeFunction& escape);

// The count of the rows that query selects.
std::string CountStatement(const TSearchQuery& query);
// The first rowLimit rows that query selects, the ones it gives first.
std::string LimitedStatement(const TSearchQuery& query, std::int64_t rowLimit);
