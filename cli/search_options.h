// The command line of navlook-search, parsed into what one headless search needs.
#pragma once

#include <cstdint>
#include <istream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "config/connection_settings.h"
#include "db/connection_options.h"
#include "platform/option_files.h"
#include "platform/secret_text.h"
#include "platform/settings.h"
#include "search/report.h"
#include "search/search_request.h"

// What standard output holds: the window's lines, or records for other programs; html
// is for reports alone.
enum class TOutputFormat { lines, tsv, csv, json, html };

// Where the password comes from: the settings (the keyring, else an option file), the
// first line of standard input, or the terminal, asked with its echo off.
enum class TPasswordSource { settings, standardInput, prompt };

struct TSearchOptions {
    // RowLimitText "1000" unless --rows, checked to convert; --time's condition among
    // the TimeConditions, once the command line has been read.
    TSearchRequest request;
    std::optional<TTimeCondition> timeFilter; // --time's
    // --since's and --until's, among the TimeConditions once the command line has been read.
    std::optional<TWallTime> since, until;
    // The client's wall clock as the command line is read: what today, yesterday, now and
    // the relative forms of --since and --until count from.
    TWallTime now{};
    // Why a value did not hold, where its option says more than the forms it takes.
    std::string refusal;
    TPasswordSource passwordSource = TPasswordSource::settings;
    // The connection settings that the command line gave, in its order, each read once
    // and applied over the other sources (applyConnectionDefaults); what it leaves open
    // comes from them.
    std::vector<TSettingAssignment> connectionFlags;
    TConnectionOptions connection;                 // the outcome, once the defaults are applied
    std::optional<std::string> optionFilePassword; // likewise
    TOutputFormat format = TOutputFormat::lines;
    bool verbose = false;
    bool quiet = false;           // no connect and count lines on standard error
    bool skipColumnNames = false; // no header line in tsv and csv
    bool spreadsheet = false;     // csv for a spreadsheet: a byte-order mark, formulas defused
    std::string libraryFile;      // empty: the binding's default file name
    // The option files: the defaults, one given file alone, or none; the defaults with
    // --defaults-extra-file's among them (more than one is bad usage).
    std::optional<std::string> defaultsFile;
    bool noDefaults = false;
    std::vector<std::string> defaultsExtraFiles;
    bool printDefaults = false;
    // --forget-server's server, as the file of remembered certificates names it.
    std::optional<std::string> forgetServer;
    bool showHelp = false;
    bool showVersion = false;
    // What the user should know before the search runs (a time the server reads otherwise).
    std::vector<std::string> warnings;
    // --report's kinds in the order given, each once: a report in place of the listing.
    // --report all adds every kind the mode allows once the command line has been read.
    std::vector<TReportKind> reports;
    bool allReports = false;
};

struct TParsedOptions {
    TSearchOptions options;
    std::string error; // non-empty: bad usage, the options are not to be used
};

// args are the arguments after the program name, parsed as getopt_long does: "--name
// value", "--name=value", "-h value", "-hvalue". A value is never taken from an argument
// that is itself an option ("--name --advanced"; "--name=--advanced" gives that text).
// Every value is checked here, so that bad usage never reaches the server. A password
// given on the command line is refused without being repeated.
// An option that takes a value may be given once: a second would silently replace the
// first (an option file's keys may repeat, as the mariadb client reads them).
TParsedOptions parseSearchOptions(const std::vector<std::string>& args);
// The same on a wall clock that reads now.
TParsedOptions parseSearchOptions(const std::vector<std::string>& args, TWallTime now);

// The option files to read, in their order, for the options as parsed: none with
// --no-defaults, the --defaults-file alone, or the defaults with the extra file among them.
std::vector<std::string> optionFilesToRead(const TSearchOptions& options);

// --print-defaults's lines: each option that the files give, "--name=value" or "--name"
// as written there, in the order read, but a password's value, which shows as *****.
std::vector<std::string> printedDefaults(const platform::OptionFileKeys& optionFiles);

// --report's kinds once every option is read: all's kinds added, the advanced ones
// refused without the advanced mode, html refused without a report. The bad usage, or
// empty.
std::string settleReports(TSearchOptions& options);

// Whether the keyring is to be asked: only when the password comes from the settings.
bool needsKeyringPassword(const TSearchOptions& options);

// The connection from every source, each over the one before: the defaults (host
// "localhost", never the window's designed LAN address), the option files, navlook.conf,
// the environment (MYSQL_TCP_PORT, MYSQL_UNIX_PORT), the command line. A value that does
// not hold is named in problems. The password, unless it comes from stdin or the
// terminal, is left to the caller: the keyring's, else optionFilePassword.
void applyConnectionDefaults(TSearchOptions& options, const platform::ConnectionSettings& settings,
                             const platform::OptionFileKeys& optionFiles,
                             std::vector<std::string>& problems);

// The password read from standard input, or why there is none to use.
struct TPasswordLine {
    std::optional<platform::SecretText> password;
    std::string problem; // set when password is not
};
inline constexpr std::size_t MaxPasswordBytes = 64 * 1024;

// The option files' groups that navlook-search reads: those every MariaDB client reads,
// and its own. A TLS option under any of them must count, or the client would connect
// more strictly than navlook-search.
inline const std::vector<std::string> OptionFileGroups = {"client", "client-server",
                                                          "client-mariadb", "navlook-search"};

// The password: the first line of the stream without its end (LF, CR LF, or a CR that
// ends the stream). No line at all, a line longer than MaxPasswordBytes or one holding a
// NUL byte (which the client library would cut short) is a problem, never a password.
TPasswordLine readPasswordLine(std::istream& in);

std::string usageText();

// Every option that the command line takes, the connection settings' among them.
std::vector<std::string> searchOptionNames();
