// The command line of navlook-search, parsed into what one headless search needs.
#pragma once

#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <vector>

#include "db/connection_options.h"
#include "platform/settings.h"
#include "search/search_request.h"

// What standard output holds: the window's lines, or records for other programs.
enum class TOutputFormat { lines, tsv, csv, json };

struct TSearchOptions {
    TSearchRequest request; // RowLimitText already "1000" unless --rows was given
    bool hostGiven = false;
    bool userGiven = false;
    bool passwordFromStdin = false;
    // How to reach the server, as the command line chose; what it leaves open comes from
    // the settings (applyConnectionDefaults).
    std::optional<std::int32_t> port;
    std::optional<std::string> socket;
    std::optional<unsigned int> connectTimeout;
    std::optional<unsigned int> readTimeout;
    std::optional<unsigned int> searchTimeout;
    std::optional<TTlsMode> tls;
    std::optional<std::string> tlsCa;
    std::optional<std::string> charset;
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

// Host, user and password that the command line left open, from the settings where set,
// else "localhost", "orv" and empty: never the window's designed LAN address. The
// connection options likewise; a setting that does not hold is named in problems.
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
