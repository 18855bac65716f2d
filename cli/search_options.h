// The command line of navlook-search, parsed into what one headless search needs.
#pragma once

#include <istream>
#include <optional>
#include <string>
#include <vector>

#include "platform/qt/settings.h"
#include "search/search_request.h"

struct TSearchOptions {
    TSearchRequest request; // RowLimitText already "1000" unless --rows was given
    bool hostGiven = false;
    bool userGiven = false;
    bool passwordFromStdin = false;
    std::string libraryFile; // empty: the binding's default file name
    bool showHelp = false;
    bool showVersion = false;
};

struct TParsedOptions {
    TSearchOptions options;
    std::string error; // non-empty: bad usage, the options are not to be used
};

// args are the arguments after the program name. Accepts "--name value" and "--name=value".
TParsedOptions parseSearchOptions(const std::vector<std::string>& args);

// Whether the connection settings are needed at all: they are only read for what the
// command line leaves open.
bool needsConnectionSettings(const TSearchOptions& options);

// Host, user and password that the command line left open, from the settings where set,
// else "localhost", "orv" and empty: never the window's designed LAN address.
void applyConnectionDefaults(TSearchOptions& options, const platform::ConnectionSettings& settings);

// The password: the first line of the stream, without its line end.
std::string readFirstLine(std::istream& in);

std::string usageText();
