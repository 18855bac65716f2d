// navlook-search's command line: options into a request, defaults, the password line,
// and the count line that decides the exit status.
#include <gtest/gtest.h>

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
    return texts;
}

// A file that is there to read, where an option names one that is checked at once.
const std::string ThereFile = "/proc/self/exe";

const std::string Refused =
    "a password on the command line is refused, as every user can read it in the process list; "
    "use -p alone to be asked for it, --password-stdin, the keyring or an option file";

struct ParseCase {
    std::vector<std::string> args;
    std::string error; // empty: parses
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
        {{"-hdb.local", "-u", "reader", "-P3307", "-S", "/s", "-p", "-qN", "-V"},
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
        {{"--time", ">2009"},
         "",
         [](const TSearchOptions& o) {
             ASSERT_EQ(o.warnings.size(), 1u);
             EXPECT_EQ(o.warnings[0],
                       "--time '>2009': the server reads 4 digits as no time at all: it "
                       "may match every row or none; write 14 digits (YYYYMMDDhhmmss) "
                       "or 8 (YYYYMMDD)");
         }},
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
         "",
         [](const TSearchOptions& o) {
             ASSERT_EQ(o.warnings.size(), 1u);
             EXPECT_EQ(o.warnings[0],
                       "--time '>20071399': the server reads 8 digits as no time at all (no such "
                       "date or time): it may match every row or none; write 14 digits "
                       "(YYYYMMDDhhmmss) or 8 (YYYYMMDD)");
         }},
        {{"--time", ">20070230"},
         "",
         [](const TSearchOptions& o) {
             ASSERT_EQ(o.warnings.size(), 1u);
             EXPECT_NE(o.warnings[0].find("8 digits as no time at all"), std::string::npos);
         }},
        {{"--time", ">20070315250000"},
         "",
         [](const TSearchOptions& o) {
             ASSERT_EQ(o.warnings.size(), 1u);
             EXPECT_NE(o.warnings[0].find("14 digits as no time at all"), std::string::npos);
         }},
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
        {{"--time", ">123456789012345678901"},
         "",
         [](const TSearchOptions& o) {
             ASSERT_EQ(o.warnings.size(), 1u);
             EXPECT_NE(o.warnings[0].find("21 digits as no time at all"), std::string::npos);
         }},
        {{"--time", "=2007-03"},
         "",
         [](const TSearchOptions& o) {
             EXPECT_TRUE(o.warnings.empty());
             EXPECT_EQ(o.request.TimeConditions,
                       (std::vector{TTimeCondition{TTimeComparison::contains, "2007-03"}}));
         }},
        // The last --time stands, an empty one for none at all.
        {{"--time", "<1", "--time", ">20070315000000"},
         "",
         [](const TSearchOptions& o) {
             EXPECT_EQ(o.request.TimeConditions,
                       (std::vector{TTimeCondition{TTimeComparison::later, "20070315000000"}}));
         }},
        {{"--time", "<20070315000000", "--time="},
         "",
         [](const TSearchOptions& o) { EXPECT_TRUE(o.request.TimeConditions.empty()); }},
        {{"--name", "a", "--name", "b"},
         "",
         [](const TSearchOptions& o) { EXPECT_EQ(o.request.NameFilter, "b"); }},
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
    };
    return cases;
}

} // namespace

TEST(SearchOptions, ParsesEachForm) {
    for (const ParseCase& c : parseCases()) {
        std::string shown;
        for (const std::string& a : c.args)
            shown += "[" + a + "]";
        TParsedOptions parsed = parseSearchOptions(c.args);
        EXPECT_EQ(parsed.error, c.error) << shown;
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

struct PasswordCase {
    std::string input;
    std::optional<std::string> password; // absent: a problem
    std::string problem;
};

TEST(SearchOptions, PasswordIsTheFirstLineWithoutItsEnd) {
    const std::string longest(MaxPasswordBytes, 'p');
    const std::string tooLong = "the password line on standard input is longer than 64 KiB";
    const std::string nul = "the password line on standard input holds a NUL byte";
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
        const std::string shown = c.input.substr(0, 40);
        EXPECT_EQ(line.password, c.password) << shown;
        EXPECT_EQ(line.problem, c.problem) << shown;
    }
}
