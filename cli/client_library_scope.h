// The client library lives from before a run of navlook-search to after it, on every way
// out.
#pragma once

#include <string>

#include "db/mysql.h"

class TClientLibraryScope {
  public:
    explicit TClientLibraryScope(const std::string& fileName) {
        mysql::LoadClientLibrary(fileName.empty() ? nullptr : fileName.c_str());
    }
    ~TClientLibraryScope() { mysql::FreeClientLibrary(); }
    TClientLibraryScope(const TClientLibraryScope&) = delete;
    TClientLibraryScope& operator=(const TClientLibraryScope&) = delete;
};
