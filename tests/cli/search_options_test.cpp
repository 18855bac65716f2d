// navlook-search's command line: options into a request, defaults, the password line,
// and the count line that decides the exit status.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cli/search_options.h"
#include "tests/support/option_file_keys.h"

namespace {

// What the connection settings' options set, as "name=value " for each part that they
// set, in the choice's order.
std::string flagTexts(const TSearchOptions& options) {
    TConnectionChoice choice;
    for (const TSettingAssignment& assignment : options.connectionFlags)
        assignment(choice);
    const TConnectionOptions none;
    const TConnectionOptions& set = choice.options;
    std::string texts;
    auto note = [&texts](const char* name, const std::string& value) {
        texts += std::string(name) + "=" + value + " ";
    };
    if (choice.host) note("host", *choice.host);
    if (choice.user) note("user", *choice.user);
    if (set.port != none.port) note("port", std::to_string(set.port));
    if (set.socket != none.socket) note("socket", set.socket);
    if (set.connectTimeout != none.connectTimeout)
        note("connect-timeout", std::to_string(set.connectTimeout));
    if (choice.tlsModeChosen) note("tls", tlsModeName(set.tls));
    if (choice.tlsCaChosen) note("tls-ca", set.tlsCa);
    if (set.charset != none.charset) note("charset", set.charset);
    if (set.protocol != none.protocol)
        note("protocol", set.protocol == TProtocol::tcp ? "tcp" : "socket");
    return texts;
}

// A file that is there to read, where an option names one that is checked at once.
const std::string ThereFile = "/proc/self/exe";

// Four cases share this text. It never contains the word that was typed, so a refused password is
// not echoed in the error.
const std::string Refused =
    "a password on the command line is refused, as every user can read it in the process list; "
    "use -p alone to be asked for it, --password-stdin, the keyring or an option file";

// One row of the parse table: a command line and either the error it must give or the checks on
// its result. The rows use lambdas without captures, as those convert to the plain function
// pointer in check.
struct ParseCase {
    // The program name is not part of this list: the row holding just "PC-A" is reported as
    // argument 1.
    std::vector<std::string> args;
    std::string error; // empty: parses
    // Null in the rows that expect an error, where there are no options worth checking.
    void (*check)(const TSearchOptions&);
};

const std::vector<ParseCase>& parseCases() {
    static const std::vector<ParseCase> cases = {
        {{},
         "",
         [](const TSearchOptions& o) {
             EXPECT_EQ(o.request.RowLimitText, "1000");
             EXPECT_EQ(o.passwordSource, TPasswordSource::settings);
             EXPECT_FALSE(o.request.Advanced || o.quiet || o.skipColumnNames || o.noDefaults);
             EXPECT_TRUE(o.connectionFlags.empty());
             EXPECT_EQ(o.request.TimeFilter + o.request.NameFilter + o.request.UrlFilter +
                           o.request.IpFilter + o.request.MacFilter + o.libraryFile,
                       "");
         }},
        {{"--host", "db.local", "--user", "reader", "--password-stdin"},
         "",
         [](const TSearchOptions& o) {
             EXPECT_EQ(flagTexts(o), "host=db.local user=reader ");
             EXPECT_EQ(o.passwordSource, TPasswordSource::standardInput);
         }},
        {{"-hdb.local", "-u", "reader", "-P3307", "-S", "/s", "-p", "-qN", "-V", "--format=tsv"},
         "",
         [](const TSearchOptions& o) {
             EXPECT_EQ(flagTexts(o), "host=db.local user=reader port=3307 socket=/s ");
             EXPECT_EQ(o.passwordSource, TPasswordSource::prompt);
             EXPECT_TRUE(o.quiet && o.skipColumnNames && o.showVersion);
         }},
        {{"--password", "--no-defaults", "-?"},
         "",
         [](const TSearchOptions& o) {
             EXPECT_EQ(o.passwordSource, TPasswordSource::prompt);
             EXPECT_TRUE(o.noDefaults && o.showHelp);
         }},
        {{"--defaults-file=/x.cnf"},
         "",
         [](const TSearchOptions& o) { EXPECT_EQ(o.defaultsFile, "/x.cnf"); }},
        {{"--no-defaults", "--defaults-file=/x.cnf"},
         "--no-defaults reads no option file, and --defaults-file one: give one of them",
         nullptr},
        {{"--rows", " 12", "--time", ">20070315000000", "--name", "PC A", "--url", "x", "--ip",
          "1.", "--mac", "00-", "--library", "libx.so"},
         "",
         [](const TSearchOptions& o) {
             EXPECT_EQ(o.request.RowLimitText, " 12"); // passed on as typed
             EXPECT_EQ(o.request.TimeFilter, "");      // no box: the condition comes parsed
             EXPECT_EQ(o.request.TimeConditions,
                       (std::vector{TTimeCondition{TTimeComparison::later, "20070315000000"}}));
             EXPECT_TRUE(o.warnings.empty());
             EXPECT_EQ(o.request.NameFilter, "PC A");
             EXPECT_EQ(o.request.UrlFilter, "x");
             EXPECT_EQ(o.request.IpFilter, "1.");
             EXPECT_EQ(o.request.MacFilter, "00-");
             EXPECT_TRUE(o.request.Advanced);     // --ip and --mac imply it
             EXPECT_EQ(o.libraryFile, "libx.so"); // a bare name: the loader's to find
         }},
        {{"--name=a=b", "--rows=all", "--host=", "--time="},
         "",
         [](const TSearchOptions& o) {
             EXPECT_EQ(o.request.NameFilter, "a=b");
             EXPECT_EQ(o.request.RowLimitText, "2147483647");
             EXPECT_EQ(flagTexts(o), "host= ");
         }},
        {{"--name=--advanced", "--url=-"},
         "",
         [](const TSearchOptions& o) {
             // After an equals sign a value is any text, even one that looks like an option.
             EXPECT_EQ(o.request.NameFilter, "--advanced");
             EXPECT_EQ(o.request.UrlFilter, "-");
             EXPECT_FALSE(o.request.Advanced);
         }},
        {{"--name", "--advanced"},
         "option --name needs a value, and '--advanced' is an option (write --name=--advanced for "
         "a value that starts with -)",
         nullptr},
        {{"-h", "-u", "x"},
         "option -h needs a value, and '-u' is an option (write --host=-u for a value that starts "
         "with -)",
         nullptr},
        // Digits that the server reads as no time match every row or none: no answer.
        {{"--time", ">2009"},
         "option --time '>2009': the server reads 4 digits as no time at all: it may match "
         "every row or none; write 14 digits (YYYYMMDDhhmmss) or 8 (YYYYMMDD)",
         nullptr},
        {{"--time", ">200703"},
         "",
         [](const TSearchOptions& o) {
             ASSERT_EQ(o.warnings.size(), 1u);
             EXPECT_NE(o.warnings[0].find("6 digits as YYMMDD, 2020-07-03"), std::string::npos)
                 << o.warnings[0];
         }},
        {{"--time", "<20080101"},
         "",
         [](const TSearchOptions& o) { EXPECT_TRUE(o.warnings.empty()); }},
        {{"--time", "<20080229235959"},
         "",
         [](const TSearchOptions& o) { EXPECT_TRUE(o.warnings.empty()); }},
        // Digits of the full length that are no date or time.
        {{"--time", ">20071399"},
         "option --time '>20071399': the server reads 8 digits as no time at all (no such "
         "date or time): it may match every row or none; write 14 digits (YYYYMMDDhhmmss) or 8 "
         "(YYYYMMDD)",
         nullptr},
        {{"--time", ">202612300800"},
         "option --time '>202612300800': the server reads 12 digits as no time at all: it may "
         "match every row or none; write 14 digits (YYYYMMDDhhmmss) or 8 (YYYYMMDD)",
         nullptr},
        {{"--time", "<1234567"},
         "option --time '<1234567': the server reads 7 digits as no time at all: it may match "
         "every row or none; write 14 digits (YYYYMMDDhhmmss) or 8 (YYYYMMDD)",
         nullptr},
        // Leading zeros: the server reads the number, whatever the count of digits.
        {{"--time", ">000020070316"},
         "",
         [](const TSearchOptions& o) {
             ASSERT_EQ(o.warnings.size(), 1u);
             EXPECT_EQ(o.warnings[0], "--time '>000020070316': the server reads the number "
                                      "20070316 as YYYYMMDD, 2007-03-16; write 14 digits "
                                      "(YYYYMMDDhhmmss) or 8 (YYYYMMDD)");
         }},
        {{"--time", "<00070316"},
         "",
         [](const TSearchOptions& o) {
             ASSERT_EQ(o.warnings.size(), 1u);
             EXPECT_NE(o.warnings[0].find("the number 70316 as YYMMDD, 2007-03-16"),
                       std::string::npos);
         }},
        {{"--time", ">991231235959"},
         "",
         [](const TSearchOptions& o) {
             ASSERT_EQ(o.warnings.size(), 1u);
             EXPECT_NE(o.warnings[0].find("12 digits as YYMMDDhhmmss, 1999-12-31 23:59:59"),
                       std::string::npos);
         }},

        {{"--time", "=2007-03"},
         "",
         [](const TSearchOptions& o) {
             EXPECT_TRUE(o.warnings.empty());
             EXPECT_EQ(o.request.TimeConditions,
                       (std::vector{TTimeCondition{TTimeComparison::contains, "2007-03"}}));
         }},
        // An empty --time is none at all.
        {{"--time="},
         "",
         [](const TSearchOptions& o) { EXPECT_TRUE(o.request.TimeConditions.empty()); }},
        {{"--exact", "--literal", "--name", "a"},
         "",
         [](const TSearchOptions& o) {
             EXPECT_TRUE(o.request.ExactFilters && o.request.LiteralPatterns);
         }},
        {{"--help"}, "", [](const TSearchOptions& o) { EXPECT_TRUE(o.showHelp); }},
        {{"--version"}, "", [](const TSearchOptions& o) { EXPECT_TRUE(o.showVersion); }},
        {{"--password", "secret"}, Refused, nullptr},
        {{"-p", "secret"}, Refused, nullptr},
        {{"-psecret"}, Refused, nullptr},
        {{"--password=secret"}, Refused, nullptr},
        {{"--bogus=secret"}, "unknown option --bogus", nullptr},
        {{"-x"}, "unknown option -x", nullptr},
        {{"-h"}, "option -h needs a value", nullptr},
        // A stray word is never repeated: after -p it may be the password.
        {{"PC-A"},
         "unexpected argument 1, which is no option (it is not repeated: it may be a password); "
         "every value follows its option",
         nullptr},
        {{"-p", "--rows", "1", "SECRET"},
         "unexpected argument 4, which is no option (it is not repeated: it may be a password); "
         "every value follows its option",
         nullptr},
        {{"--rows"}, "option --rows needs a value", nullptr},
        {{"--rows", "abc"},
         "option --rows takes a whole number from 0, or all, not 'abc'",
         nullptr},
        {{"--rows=2 "}, "option --rows takes a whole number from 0, or all, not '2 '", nullptr},
        {{"--rows=-1"}, "option --rows takes a whole number from 0, or all, not '-1'", nullptr},
        {{"--rows", "-1"}, "option --rows takes a whole number from 0, or all, not '-1'", nullptr},
        {{"--connect-timeout", "-1"},
         "option --connect-timeout takes a number of seconds from 0 to 86400, not '-1'",
         nullptr},
        {{"--rows="}, "option --rows takes a whole number from 0, or all, not ''", nullptr},
        {{"--time", ">2007-03-15"},
         "option --time takes >DIGITS, <DIGITS or =TEXT, not '>2007-03-15'",
         nullptr},
        {{"--time", "2007"}, "option --time takes >DIGITS, <DIGITS or =TEXT, not '2007'", nullptr},
        {{"--advanced=yes"}, "option --advanced takes no value", nullptr},
        {{"--format", "csv", "--verbose", "--tls", "verify-identity", "--tls-ca", ThereFile},
         "",
         [](const TSearchOptions& o) {
             EXPECT_EQ(o.format, TOutputFormat::csv);
             EXPECT_TRUE(o.verbose);
             EXPECT_EQ(flagTexts(o), "tls=verify-identity tls-ca=" + ThereFile + " ");
         }},
        // A file read only at the connect is checked at once.
        {{"--tls-ca", "/nonexistent.pem"},
         "option --tls-ca: cannot read '/nonexistent.pem': No such file or directory",
         nullptr},
        {{"--tls-cert=/nonexistent"},
         "option --tls-cert: cannot read '/nonexistent': No such file or directory",
         nullptr},
        {{"--tls-key", "/"}, "option --tls-key: cannot read '/': not a regular file", nullptr},
        {{"--server-public-key", "/nonexistent"},
         "option --server-public-key: cannot read '/nonexistent': No such file or directory",
         nullptr},
        {{"--library", "/nonexistent.so"},
         "option --library: cannot read '/nonexistent.so': No such file or directory",
         nullptr},
        {{"--port", "0"}, "option --port takes a port from 1 to 65535, not '0'", nullptr},
        {{"--port=65536"}, "option --port takes a port from 1 to 65535, not '65536'", nullptr},
        {{"--port", " 3306"}, "option --port takes a port from 1 to 65535, not ' 3306'", nullptr},
        {{"--read-timeout=-1"},
         "option --read-timeout takes a number of seconds from 0 to 86400, not '-1'",
         nullptr},
        // Longer waits would overflow the library's count of milliseconds.
        {{"--read-timeout", "4294968"},
         "option --read-timeout takes a number of seconds from 0 to 86400, not '4294968'",
         nullptr},
        {{"--connect-timeout=86401"},
         "option --connect-timeout takes a number of seconds from 0 to 86400, not '86401'",
         nullptr},
        {{"--connect-timeout", "86400"},
         "",
         [](const TSearchOptions& o) { EXPECT_EQ(flagTexts(o), "connect-timeout=86400 "); }},
        {{"--search-timeout", "86401"},
         "option --search-timeout takes a number of seconds from 0 to 86400, not '86401'",
         nullptr},
        {{"--tls", "on"},
         "option --tls takes one of disabled, preferred, required, verify-ca, verify-identity, not "
         "'on'",
         nullptr},
        {{"--format", "xml"},
         "option --format takes one of lines, tsv, csv, json, html (with --report), not 'xml'",
         nullptr},
        {{"--charset", "gbk;drop"},
         "option --charset takes utf8mb4, utf8mb3, utf8 or a set that the README lists under "
         "Character set, not 'gbk;drop'",
         nullptr},
        {{"--charset", "nonsense"},
         "option --charset takes utf8mb4, utf8mb3, utf8 or a set that the README lists under "
         "Character set, not 'nonsense'",
         nullptr},
        {{"--charset", "UTF8"},
         "",
         [](const TSearchOptions& o) { EXPECT_EQ(flagTexts(o), "charset=UTF8 "); }},
        // The mariadb client's habits: its names of the protocols in any case, and no other.
        {{"--protocol", "TCP"},
         "",
         [](const TSearchOptions& o) { EXPECT_EQ(flagTexts(o), "protocol=tcp "); }},
        {{"--protocol=Socket"},
         "",
         [](const TSearchOptions& o) { EXPECT_EQ(flagTexts(o), "protocol=socket "); }},
        {{"--protocol", "pipe"}, "option --protocol takes tcp or socket, not 'pipe'", nullptr},
        {{"--protocol", "tc"}, "option --protocol takes tcp or socket, not 'tc'", nullptr},
        // An abbreviation of one option is that option; of several, none of them.
        {{"--t", "x"},
         "ambiguous option --t: --time, --tls, --tls-ca, --tls-cert, --tls-key",
         nullptr},
        {{"--defaults-e=" + ThereFile, "--tls-ca=" + ThereFile, "--spread", "--form=csv"},
         "",
         [](const TSearchOptions& o) {
             EXPECT_EQ(o.defaultsExtraFiles, std::vector<std::string>{ThereFile});
             EXPECT_EQ(flagTexts(o), "tls-ca=" + ThereFile + " ");
             EXPECT_TRUE(o.spreadsheet);
         }},
        {{"--defaults=/x.cnf"},
         "ambiguous option --defaults: --defaults-extra-file, --defaults-file",
         nullptr},
        {{"--defaults-extra-file", "/nonexistent/x.cnf"},
         "option --defaults-extra-file: cannot read '/nonexistent/x.cnf': No such file or "
         "directory",
         nullptr},
        {{"--defaults-extra-file", ThereFile, "--defaults-file=/x.cnf"},
         "--defaults-extra-file adds a file to the option files, and --defaults-file one alone: "
         "give one of them",
         nullptr},
        {{"--no-defaults", "--defaults-extra-file", ThereFile},
         "--defaults-extra-file adds a file to the option files, and --no-defaults reads none: "
         "give one of them",
         nullptr},
        {{"--defaults-extra-file", ThereFile, "--defaults-extra-file", ThereFile},
         "option --defaults-extra-file is given twice; it takes one value",
         nullptr},
        {{"--print-defaults", "--no-defaults"},
         "",
         [](const TSearchOptions& o) { EXPECT_TRUE(o.printDefaults && o.noDefaults); }},
        // -q drops the lines that are the lines format's output.
        {{"-q"},
         "-q (--quiet) drops the connect and count lines of --format tsv, csv and json; in the "
         "lines format they are the output itself",
         nullptr},
        {{"--quiet", "--format", "lines"},
         "-q (--quiet) drops the connect and count lines of --format tsv, csv and json; in the "
         "lines format they are the output itself",
         nullptr},
        {{"--spreadsheet"}, "--spreadsheet is a form of --format csv, which it needs", nullptr},
        {{"-q", "--spreadsheet", "--help"},
         "",
         [](const TSearchOptions& o) { EXPECT_TRUE(o.showHelp); }},
        {{"--spreadsheet", "--format", "tsv"},
         "--spreadsheet is a form of --format csv, which it needs",
         nullptr},
    };
    return cases;
}

} // namespace

// Runs the whole table through parseSearchOptions. The checks do not stop the test, so one run
// shows every row that fails.
TEST(SearchOptions, ParsesEachForm) {
    for (const ParseCase& c : parseCases()) {
        // The brackets show where each argument begins and ends: "--rows=2 " prints as [--rows=2
        // ], with its blank in sight.
        std::string shown;
        for (const std::string& a : c.args)
            shown += "[" + a + "]";
        TParsedOptions parsed = parseSearchOptions(c.args);
        EXPECT_EQ(parsed.error, c.error) << shown;
        // After an unexpected error the options are not looked at, as the comparison above has
        // already reported the row.
        if (c.check != nullptr && parsed.error.empty()) c.check(parsed.options);
    }
}

using Keys = std::map<std::string, std::string, std::less<>>;

using testsupport::optionFiles;

// What navlook-search adds to the levels of connection settings (config/, tested there):
// the defaults of host and user, its options over every level, and the keyring's
// password before an option file's, taken only when no option asked for one.
TEST(SearchOptions, DefaultsAndPasswordOverTheLevelsOfSettings) {
    std::vector<std::string> problems;
    TSearchOptions open = parseSearchOptions({}).options;
    EXPECT_TRUE(needsKeyringPassword(open));
    applyConnectionDefaults(open, {}, {}, problems);
    EXPECT_EQ(open.request.Host, "localhost");
    EXPECT_EQ(open.request.User, "orv");
    EXPECT_EQ(open.request.Password, "");
    EXPECT_FALSE(open.optionFilePassword);

    const Keys optionFile = {{"user", "filer"}, {"password", "from-file"}, {"port", "3310"}};
    TSearchOptions fromFile = parseSearchOptions({}).options;
    applyConnectionDefaults(fromFile, {}, optionFiles(optionFile), problems);
    EXPECT_EQ(fromFile.request.User, "filer");
    EXPECT_EQ(fromFile.request.Password, ""); // the keyring's comes first: the caller's part
    EXPECT_EQ(fromFile.optionFilePassword, "from-file");
    EXPECT_EQ(fromFile.connection.port, 3310);

    platform::ConnectionSettings settings;
    settings.password = "secret";
    TSearchOptions fromKeyring = parseSearchOptions({}).options;
    applyConnectionDefaults(fromKeyring, settings, optionFiles(optionFile), problems);
    EXPECT_EQ(fromKeyring.request.Password, "secret");

    TSearchOptions given =
        parseSearchOptions({"--host", "", "-u", "u", "--password-stdin", "--port", "3307"}).options;
    given.request.Password = "typed";
    EXPECT_FALSE(needsKeyringPassword(given));
    applyConnectionDefaults(given, settings, optionFiles(optionFile), problems);
    EXPECT_EQ(given.request.Host, "");
    EXPECT_EQ(given.request.User, "u");
    EXPECT_EQ(given.request.Password, "typed");
    EXPECT_EQ(given.connection.port, 3307);
    EXPECT_EQ(problems, std::vector<std::string>{});
}

// --defaults-extra-file's file comes after the system's files and before the user's own,
// as the mariadb client reads them.
TEST(SearchOptions, TheExtraOptionFileComesBeforeTheUsersOwn) {
    const std::vector<std::string> defaults = platform::defaultOptionFiles();
    ASSERT_FALSE(defaults.empty());
    TSearchOptions options = parseSearchOptions({"--defaults-extra-file", ThereFile}).options;
    std::vector<std::string> expected = defaults;
    expected.insert(expected.end() - (defaults.back().ends_with("/.my.cnf") ? 1 : 0), ThereFile);
    EXPECT_EQ(optionFilesToRead(options), expected);
    EXPECT_EQ(optionFilesToRead(parseSearchOptions({"--defaults-file=/x.cnf"}).options),
              std::vector<std::string>{"/x.cnf"});
    EXPECT_EQ(optionFilesToRead(parseSearchOptions({"--no-defaults"}).options),
              std::vector<std::string>{});
}

// What --print-defaults shows: every option as written, in the files' order, but never a
// password's value, under any spelling the client takes for the password.
TEST(SearchOptions, PrintedDefaultsShowNoPassword) {
    platform::OptionFileKeys files;
    for (const auto& [key, value] : std::vector<std::pair<std::string, std::optional<std::string>>>{
             {"user", "orv"},
             {"password", "secret-1"},
             {"ssl_ca", "/a b.pem"},
             {"loose-password", "secret-2"},
             {"passw", "secret-3"},
             {"pass", "secret-4"},
             {"password", std::nullopt},
             {"pager", "less"},
             {"p", "3307"},
             {"PASSWORD", "secret-5"},
             {"Pass", "secret-6"},
             {"loose-PASSWORD", "secret-7"},
             {"maximum-password", "secret-8"}})
        files.entries.push_back({key, value, "f line 1"});
    EXPECT_EQ(printedDefaults(files),
              (std::vector<std::string>{"--user=orv", "--password=*****", "--ssl_ca=/a b.pem",
                                        "--loose-password=*****", "--passw=*****", "--pass=*****",
                                        "--password", "--pager=less", "--p=3307",
                                        "--PASSWORD=*****", "--Pass=*****",
                                        "--loose-PASSWORD=*****", "--maximum-password=*****"}));
}

// The library reaches any other host than localhost over TCP, whatever --protocol asks.
TEST(SearchOptions, TheSocketProtocolIsForLocalhostAlone) {
    for (const auto& [host, usable] : std::vector<std::pair<std::string, bool>>{
             {"localhost", true}, {"", true}, {"127.0.0.1", false}, {"db.example", false}}) {
        TSearchOptions options =
            parseSearchOptions({"--protocol", "socket", "--host", host}).options;
        std::vector<std::string> problems;
        applyConnectionDefaults(options, {}, {}, problems);
        EXPECT_EQ(options.connection.unusable.empty(), usable) << host;
        EXPECT_EQ(problems.size(), usable ? 0u : 1u) << host;
    }
}

// A row has either a password and an empty problem, or no password and the text of the problem.
struct PasswordCase {
    std::string input;
    // The optional tells an empty password from none: the input "\n" gives an empty one, while
    // input without a byte gives a problem.
    std::optional<std::string> password; // absent: a problem
    std::string problem;
};

// Just the line's end is cut: LF, CR LF, or a CR that closes the input. Blanks and a CR inside the
// line belong to the password, and the second line is left out.
TEST(SearchOptions, PasswordIsTheFirstLineWithoutItsEnd) {
    // The longest password allowed. The limit counts the password without its line end, so this
    // text still passes with CR LF after it, and one more p is too much.
    const std::string longest(MaxPasswordBytes, 'p');
    const std::string tooLong = "the password line on standard input is longer than 64 KiB";
    const std::string nul = "the password line on standard input holds a NUL byte";
    // The string with a NUL inside is given its length of 8, as it would otherwise end after "pw".
    // The 200000 NUL bytes are over the length limit too, and the row expects the NUL to be what
    // is reported.
    const std::vector<PasswordCase> cases = {
        {"secret\nsecond line\n", "secret", ""},
        {"secret\r\n", "secret", ""},
        {"secret", "secret", ""},
        {"secret\r", "secret", ""}, // a final CR without a line end
        {"sec\rret\n", "sec\rret", ""},
        {" with blanks \n", " with blanks ", ""},
        {"\n", "", ""},
        {"\r\n", "", ""},
        {"密码\n", "密码", ""},
        {longest + "\n", longest, ""},
        {longest + "\r\n", longest, ""},
        {longest, longest, ""},
        {longest + "p\n", std::nullopt, tooLong},
        {longest + "pp", std::nullopt, tooLong},
        {std::string("pw\0junk\n", 8), std::nullopt, nul},
        {std::string(200000, '\0'), std::nullopt, nul}, // what /dev/zero gives
        {"", std::nullopt, "no password line on standard input"},
    };
    for (const PasswordCase& c : cases) {
        std::istringstream in(c.input);
        const TPasswordLine line = readPasswordLine(in);
        // Cut to 40 bytes, as some inputs run to many thousands and would flood the failure
        // message.
        const std::string shown = c.input.substr(0, 40);
        EXPECT_EQ(line.password, c.password) << shown;
        EXPECT_EQ(line.problem, c.problem) << shown;
    }
}

namespace {

using namespace std::chrono;

const TWallTime Now = sys_days{year{2026} / 12 / 31} + hours{20} + minutes{34} + seconds{5};

} // namespace

// --time, --since and --until all hold, each one more condition; a bound counts from the
// wall clock that the command line was read on, and --since must come before --until.
TEST(SearchOptions, TimeBoundsJoinTheTimeFilter) {
    struct BoundsCase {
        std::vector<std::string> args;
        std::string error;
        std::vector<TTimeCondition> conditions;
    };
    using C = TTimeComparison;
    const std::vector<BoundsCase> cases = {
        {{"--since", "2026-12-24", "--until", "2026-12-31"},
         "",
         {{C::from, "2026-12-24 00:00:00"}, {C::before, "2026-12-31 00:00:00"}}},
        {{"--until=today", "--time", ">20070315000000", "--since", "-7d"},
         "",
         {{C::later, "20070315000000"},
          {C::from, "2026-12-24 20:34:05"},
          {C::before, "2026-12-31 00:00:00"}}},
        {{"--since", "-30m"}, "", {{C::from, "2026-12-31 20:04:05"}}},
        {{"--until", "now"}, "", {{C::before, "2026-12-31 20:34:05"}}},
        {{"--since", "2026-12-24 10:00:01", "--until", "2026-12-24T10:00:02"},
         "",
         {{C::from, "2026-12-24 10:00:01"}, {C::before, "2026-12-24 10:00:02"}}},
        {{"--since", "2026-12-24 10:00", "--until", "20261224100000"},
         "--since 2026-12-24 10:00:00 is not before --until 2026-12-24 10:00:00: no time is both",
         {}},
        {{"--since", "today", "--until", "yesterday"},
         "--since 2026-12-31 00:00:00 is not before --until 2026-12-30 00:00:00: no time is both",
         {}},
        {{"--since", "2026-02-30"},
         "option --since: no such date or time as '2026-02-30' (years 1000 to 9999)",
         {}},
        {{"--until", "24.12.2026"},
         "option --until takes YYYY-MM-DD, YYYY-MM-DD hh:mm[:ss] (or with T), YYYYMMDD, "
         "YYYYMMDDhhmmss, today, yesterday, now or -N with m, h, d or w, not '24.12.2026'",
         {}},
        {{"--since", ""},
         "option --since takes YYYY-MM-DD, YYYY-MM-DD hh:mm[:ss] (or with T), YYYYMMDD, "
         "YYYYMMDDhhmmss, today, yesterday, now or -N with m, h, d or w, not ''",
         {}},
        // -2h after an option that takes it is its value; after any other, an option.
        {{"--name", "-2h"},
         "option --name needs a value, and '-2h' is an option (write --name=-2h for a value that "
         "starts with -)",
         {}},
    };
    for (const BoundsCase& c : cases) {
        std::string shown;
        for (const std::string& a : c.args)
            shown += "[" + a + "]";
        const TParsedOptions parsed = parseSearchOptions(c.args, Now);
        EXPECT_EQ(parsed.error, c.error) << shown;
        if (parsed.error.empty()) {
            EXPECT_EQ(parsed.options.request.TimeConditions, c.conditions) << shown;
        }
    }
}

// Every option that takes a value, given twice in any of its spellings, is bad usage that
// names it: the second value would replace the first without a word.
TEST(SearchOptions, AValueOptionGivenTwiceIsBadUsage) {
    // A value that holds for each option whose values are checked at once; any text else.
    const std::map<std::string, std::string> values = {
        {"--rows", "5"},
        {"--time", ">20070315000000"},
        {"--since", "2026-12-24"},
        {"--until", "2026-12-31"},
        {"--format", "csv"},
        {"--forget-server", "db.example"},
        {"--port", "3307"},
        {"--connect-timeout", "5"},
        {"--read-timeout", "5"},
        {"--search-timeout", "5"},
        {"--tls", "required"},
        {"--charset", "gbk"},
        {"--tls-ca", ThereFile},
        {"--tls-cert", ThereFile},
        {"--tls-key", ThereFile},
        {"--server-public-key", ThereFile},
        {"--library", ThereFile},
        {"--defaults-file", ThereFile},
        {"--defaults-extra-file", ThereFile},
        {"--protocol", "tcp"},
        {"--report", "machines"},
    };
    int valueOptions = 0;
    for (const std::string& flag : searchOptionNames()) {
        if (!flag.starts_with("--")) continue;
        const auto known = values.find(flag);
        const std::string value = known != values.end() ? known->second : "x";
        const TParsedOptions once = parseSearchOptions({flag + "=" + value});
        // A toggle refuses a value (the password's option refuses one too): it may be
        // given any number of times.
        if (once.error == "option " + flag + " takes no value" || flag == "--password") continue;
        ++valueOptions;
        ASSERT_EQ(once.error, "") << flag << ": give this test a value that holds";
        // Its values add up, as each report is one more.
        if (flag == "--report") {
            EXPECT_EQ(parseSearchOptions({flag, value, flag + "=sites"}).error, "");
            continue;
        }
        const std::string twice = "option " + flag + " is given twice; it takes one value";
        EXPECT_EQ(parseSearchOptions({flag, value, flag + "=" + value}).error.rfind(twice, 0), 0u)
            << flag;
    }
    EXPECT_GT(valueOptions, 0);
    // The short and the long form are one option; so is an abbreviation.
    EXPECT_EQ(parseSearchOptions({"-h", "a", "--host", "b"}).error,
              "option --host is given twice; it takes one value");
    EXPECT_EQ(parseSearchOptions({"--na", "a", "--name=b"}).error,
              "option --name is given twice; it takes one value");
    EXPECT_EQ(parseSearchOptions({"--time", ">20261224", "--time", "<20261231"}).error,
              "option --time is given twice; it takes one value (for a range, give --since and "
              "--until)");
    // Toggles may repeat: each says the same.
    EXPECT_EQ(parseSearchOptions(
                  {"--advanced", "--advanced", "-q", "-q", "--exact", "--exact", "--format", "tsv"})
                  .error,
              "");
}
