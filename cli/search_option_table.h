// navlook-search's own options, beside the connection settings' (config/): for each, its
// names, its value, how the value is checked and taken, and its help text.
#pragma once

#include <vector>

#include "cli/search_options.h"

struct TSearchOption {
    const char* flag;
    char shortFlag; // 0: none
    int argument;   // no_argument, required_argument or optional_argument, as getopt_long
    const char* valueName;
    const char* help;
    // Takes the value (null for no_argument); false when it does not hold.
    bool (*assign)(TSearchOptions& options, const char* value);
    const char* expected; // what a value must be, for the message
    // The value, when it holds a "/", names a file that must be there to read now: a
    // typo is bad usage, not a failed connection. A bare name is the loader's to find.
    bool namesFile = false;
    // Shown in --help under the password and option files, not the search.
    bool passwordOrFiles = false;
};

// In the order --help shows them.
const std::vector<TSearchOption>& searchOptionTable();
