// Turns a search request into the one statement a search sends over ielog.
#pragma once

#include <functional>
#include <string>

#include "search/search_request.h"

struct TSearchQuery {
    std::string Text;
    // The time box holds text that is not a valid time filter; no time condition was made.
    bool TimeFilterRejected = false;
};

// Escapes a value for use between the quotes of a string literal.
using TEscapeFunction = std::function<std::string(const std::string&)>;

TSearchQuery BuildSearchQuery(const TSearchRequest& request, const TEscapeFunction& escape);
