// Option files as the reader gives them, made up from keys for a test.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "config/connection_settings.h"
#include "platform/option_files.h"

namespace testsupport {

using OptionKeys = std::map<std::string, std::string, std::less<>>;

// Option files that set these keys, each once; an empty value is a bare key.
inline platform::OptionFileKeys optionFiles(const OptionKeys& keys) {
    platform::OptionFileKeys files;
    files.keys = keys;
    for (const auto& [key, value] : keys)
        if (isTlsOptionFileKey(key))
            files.entries.push_back(
                {key, value.empty() ? std::nullopt : std::optional<std::string>(value), "my.cnf"});
    return files;
}

} // namespace testsupport
