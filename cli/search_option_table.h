// navlook-search's own options, beside the connection settings' (config/): for each, its
// names, what it takes, how it takes it, and its help text.
#pragma once

#include <string_view>
#include <vector>

#include "cli/search_options.h"

struct TSearchOption {
    std::string_view flag = {}; // "--name"
    char shortFlag = 0;         // 0: none
    // A value, a toggle, a file (checked at once, where the value is a path) or the
    // password's own option, which takes no value and refuses one.
    TOptionKind kind = TOptionKind::value;
    std::string_view valueName = {}; // what --help shows after the option
    std::string_view help = {};      // --help's text; each "\n" starts a further line
    std::string_view expected = {};  // what a value must be, for the message; empty: any text
    // Takes the value (empty for a toggle and the password's option); false, leaving the
    // options alone, when it does not hold.
    bool (*take)(TSearchOptions& options, std::string_view value) = nullptr;
    // A file given by a bare name is the loader's to find on its own path, not one here.
    bool bareNameSearched = false;
    // Shown in --help under the password and option files, not the search.
    bool passwordOrFiles = false;
    // A value such as -2h is its own (a time before now), not an option or a negative number.
    bool takesDashValue = false;
    // Each value adds to the ones before it (--report machines --report sites) rather than
    // replacing them, so the option may be given again.
    bool repeats = false;
};

// In the order --help shows them.
const std::vector<TSearchOption>& searchOptionTable();
