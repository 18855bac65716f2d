// What one search is given: the texts of the main window's boxes, exactly as typed,
// and the advanced-mode flag.
#pragma once

#include <string>
#include <vector>

#include "search/time_filter.h"

#include "platform/secret_text.h"

struct TSearchRequest {
    std::string Host;
    std::string User;
    // Locked away and wiped once the login is done (see TMySQLClass).
    platform::SecretText Password;
    std::string RowLimitText;
    std::string TimeFilter;
    std::string NameFilter;
    std::string UrlFilter;
    std::string IpFilter;
    std::string MacFilter;
    bool Advanced = false;
    // Time conditions that come already parsed, where no box is typed in (navlook-search's
    // options): each joins the statement after TimeFilter's own.
    std::vector<TTimeCondition> TimeConditions;
    // navlook-search's --exact and --literal; the window keeps its patterns. Exact:
    // the name, url, ip and mac filters compare the whole value (=). Literal: % and _ in a
    // pattern stand for themselves.
    bool ExactFilters = false;
    bool LiteralPatterns = false;
};
