// What one search is given: the texts of the main window's boxes, exactly as typed,
// and the advanced-mode flag.
#pragma once

#include <string>

struct TSearchRequest {
    std::string Host;
    std::string User;
    std::string Password;
    std::string RowLimitText;
    std::string TimeFilter;
    std::string NameFilter;
    std::string UrlFilter;
    std::string IpFilter;
    std::string MacFilter;
    bool Advanced = false;
};
