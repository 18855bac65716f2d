// What one search is given: the texts of the main window's boxes, exactly as typed,
// and the advanced-mode flag.
#pragma once

#include <string>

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
};
