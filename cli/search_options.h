// The command line of navlook-search, parsed into what one headless search needs.
#pragma once

#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <vector>

#include "config/connection_settings.h"
#include "db/connection_options.h"
#include "platform/settings.h"
#include "search/search_request.h"

// What standard output holds: the window's lines, or records for other programs.
enum class TOutputFormat { lines, tsv, csv, json };

struct TSearchOptions {
    TSearchRequest request; // RowLimitText already "1000" unless --rows was given
    bool passwordFromStdin = false;
    // The connection settings that the command line gave, in its order, each text
    // already known to hold; what it leaves open comes from the settings
    // (applyConnectionDefaults).
    std::vector<std::pair<const TConnectionSetting*, std::string>> connectionFlags;
    TConnectionOptions connection; // the outcome, once the defaults are applied
    TOutputFormat format = TOutputFormat::lines;
    bool verbose = false;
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

// Whether the keyring is to be asked: only when the password does not come from stdin.
bool needsKeyringPassword(const TSearchOptions& options);

// Host, user and the connection options that the command line left open, from the
// settings where set, else the table's defaults ("localhost" and "orv": never the
// window's designed LAN address); a setting that does not hold is named in problems. The
// password, unless it comes from stdin, is the settings' (the keyring's), else empty.
void applyConnectionDefaults(TSearchOptions& options, const platform::ConnectionSettings& settings,
                             std::vector<std::string>& problems);

// The password read from standard input, or why there is none to use.
struct TPasswordLine {
    std::optional<std::string> password;
    std::string problem; // set when password is not
};
inline constexpr std::size_t MaxPasswordBytes = 64 * 1024;

// The password: the first line of the stream without its end (LF, CR LF, or a CR that
// ends the stream). No line at all, a line longer than MaxPasswordBytes or one holding a
// NUL byte (which the client library would cut short) is a problem, never a password.
TPasswordLine readPasswordLine(std::istream& in);

std::string usageText();

// Every option that the command line takes, the connection settings' among them.
std::vector<std::string> searchOptionNames();
