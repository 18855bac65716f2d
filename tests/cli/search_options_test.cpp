// navlook-search's command line: options into a request, defaults, the password line,
// and the count line that decides the exit status.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cli/search_options.h"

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
         "option --format takes one of lines, tsv, csv, json, not 'xml'",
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

// Option files that set these keys, each once; an empty value is a bare key.
platform::OptionFileKeys optionFiles(const Keys& keys) {
    platform::OptionFileKeys files;
    files.keys = keys;
    for (const auto& [key, value] : keys)
        if (isTlsOptionFileKey(key))
            files.entries.push_back(
                {key, value.empty() ? std::nullopt : std::optional<std::string>(value), "my.cnf"});
    return files;
}

// The environment variables that the client library reads, set for one test and put back.
class ClientEnvironment : public testing::Test {
  protected:
    void SetUp() override {
        for (const char* name : {"MYSQL_UNIX_PORT", "MYSQL_TCP_PORT"}) {
            if (const char* value = std::getenv(name)) FSaved.emplace_back(name, value);
            unsetenv(name);
        }
    }
    void TearDown() override {
        unsetenv("MYSQL_UNIX_PORT");
        unsetenv("MYSQL_TCP_PORT");
        for (const auto& [name, value] : FSaved)
            setenv(name.c_str(), value.c_str(), 1);
    }
    std::vector<std::pair<std::string, std::string>> FSaved;
};

TEST_F(ClientEnvironment, EachSourceOverTheOneBefore) {
    std::vector<std::string> problems;
    TSearchOptions open = parseSearchOptions({}).options;
    EXPECT_TRUE(needsKeyringPassword(open));
    applyConnectionDefaults(open, {}, {}, problems);
    EXPECT_EQ(open.request.Host, "localhost");
    EXPECT_EQ(open.request.User, "orv");
    EXPECT_EQ(open.request.Password, "");
    EXPECT_FALSE(open.optionFilePassword);
    EXPECT_EQ(open.connection.port, 3306);
    EXPECT_EQ(open.connection.socket, "");
    EXPECT_EQ(open.connection.connectTimeout, 10u);
    EXPECT_EQ(open.connection.readTimeout, 120u);
    EXPECT_EQ(open.connection.searchTimeout, 600u);
    EXPECT_EQ(open.connection.tls, TTlsMode::preferred);
    EXPECT_EQ(open.connection.charset, "utf8mb4");
    EXPECT_EQ(problems, std::vector<std::string>{});

    const Keys optionFile = {{"host", "files.example"},
                             {"user", "filer"},
                             {"password", "from-file"},
                             {"port", "3310"},
                             {"socket", "/file.sock"},
                             {"ssl-ca", "/file-ca.pem"},
                             {"ssl-cert", "/c.pem"},
                             {"ssl-key", "/k.pem"},
                             {"default-character-set", "latin1"}}; // another program's key
    TSearchOptions fromFile = parseSearchOptions({}).options;
    applyConnectionDefaults(fromFile, {}, optionFiles(optionFile), problems);
    EXPECT_EQ(fromFile.request.Host, "files.example");
    EXPECT_EQ(fromFile.request.User, "filer");
    EXPECT_EQ(fromFile.request.Password, ""); // the keyring's comes first: the caller's part
    EXPECT_EQ(fromFile.optionFilePassword, "from-file");
    EXPECT_EQ(fromFile.connection.port, 3310);
    EXPECT_EQ(fromFile.connection.socket, "/file.sock");
    EXPECT_EQ(fromFile.connection.tlsCa, "/file-ca.pem");
    EXPECT_EQ(fromFile.connection.tls, TTlsMode::verifyCa); // a CA file alone verifies
    EXPECT_EQ(fromFile.connection.tlsCert + fromFile.connection.tlsKey, "/c.pem/k.pem");
    EXPECT_EQ(fromFile.connection.charset, "utf8mb4");

    platform::ConnectionSettings settings;
    settings.keys = {{"host", "192.0.2.1"},
                     {"user", "reader"},
                     {"connect_timeout", "3"},
                     // does not hold: left as it was, and a word about it
                     {"read_timeout", "soon"},
                     {"search_timeout", "30"},
                     {"tls", "required"},
                     {"charset", "gbk"},
                     {"server_public_key", "/etc/navlook/server-key.pem"},
                     {"port", "3311"}};
    settings.password = "secret";
    TSearchOptions fromSettings = parseSearchOptions({}).options;
    applyConnectionDefaults(fromSettings, settings, optionFiles(optionFile), problems);
    EXPECT_EQ(fromSettings.request.Host, "192.0.2.1");
    EXPECT_EQ(fromSettings.request.User, "reader");
    EXPECT_EQ(fromSettings.request.Password, "secret");
    EXPECT_EQ(fromSettings.connection.connectTimeout, 3u);
    EXPECT_EQ(fromSettings.connection.readTimeout, 120u);
    EXPECT_EQ(fromSettings.connection.searchTimeout, 30u);
    EXPECT_EQ(fromSettings.connection.tls,
              TTlsMode::required); // a mode given: the CA alone no more
    EXPECT_EQ(fromSettings.connection.serverPublicKey, "/etc/navlook/server-key.pem");
    EXPECT_EQ(fromSettings.connection.charset, "gbk");
    EXPECT_EQ(fromSettings.connection.port, 3311);
    EXPECT_EQ(fromSettings.connection.socket, "/file.sock");
    EXPECT_EQ(problems,
              std::vector<std::string>{"setting read_timeout='soon' is not valid; ignored"});

    setenv("MYSQL_TCP_PORT", "3312", 1);
    setenv("MYSQL_UNIX_PORT", "/env.sock", 1);
    TSearchOptions fromEnvironment = parseSearchOptions({}).options;
    applyConnectionDefaults(fromEnvironment, settings, optionFiles(optionFile), problems);
    EXPECT_EQ(fromEnvironment.connection.port, 3312);
    EXPECT_EQ(fromEnvironment.connection.socket, "/env.sock");

    // A file that was passed over may have asked for more: it never weakens encryption.
    platform::ConnectionSettings unread;
    unread.fileProblem = "not a regular file";
    TSearchOptions fromUnread = parseSearchOptions({}).options;
    applyConnectionDefaults(fromUnread, unread, {}, problems);
    EXPECT_EQ(fromUnread.connection.tls, TTlsMode::verifyIdentity);

    TSearchOptions given =
        parseSearchOptions({"--host", "", "-u", "u", "--password-stdin", "--port", "3307",
                            "--socket", "/s", "--connect-timeout", "0", "--search-timeout", "0",
                            "--tls", "disabled", "--charset", "latin1", "--server-public-key",
                            ThereFile})
            .options;
    given.request.Password = "typed";
    EXPECT_FALSE(needsKeyringPassword(given));
    problems.clear();
    applyConnectionDefaults(given, settings, optionFiles(optionFile), problems);
    EXPECT_EQ(given.request.Host, "");
    EXPECT_EQ(given.request.User, "u");
    EXPECT_EQ(given.request.Password, "typed");
    EXPECT_EQ(given.connection.port, 3307);
    EXPECT_EQ(given.connection.socket, "/s");
    EXPECT_EQ(given.connection.connectTimeout, 0u);
    EXPECT_EQ(given.connection.searchTimeout, 0u);
    EXPECT_EQ(given.connection.tls, TTlsMode::disabled);
    EXPECT_EQ(given.connection.serverPublicKey, ThereFile);
    EXPECT_EQ(given.connection.charset, "latin1");

    setenv("MYSQL_TCP_PORT", "port", 1);
    problems.clear();
    TSearchOptions badEnvironment = parseSearchOptions({"--tls-ca", ThereFile}).options;
    applyConnectionDefaults(badEnvironment, {},
                            optionFiles({{"port", "0"}, {"ssl-verify-server-cert", ""}}), problems);
    // The switch named a mode, and a CA above it asks for no less.
    EXPECT_EQ(badEnvironment.connection.tls, TTlsMode::verifyIdentity);
    // A port that does not hold never falls back to 3306: nothing connects.
    EXPECT_EQ(badEnvironment.connection.unusable,
              "option file: port='0' is not valid (a port from 1 to 65535); no search connects "
              "with it");
    EXPECT_EQ(problems,
              (std::vector<std::string>{
                  "option file: port='0' is not valid (a port from 1 to 65535); no search "
                  "connects with it",
                  "environment: MYSQL_TCP_PORT='port' is not valid (a port from 1 to 65535); no "
                  "search connects with it"}));
    unsetenv("MYSQL_TCP_PORT");
    platform::ConnectionSettings blankPort;
    blankPort.keys = {{"port", "27793 "}};
    TSearchOptions badSettings = parseSearchOptions({"--port", "3307"}).options;
    problems.clear();
    applyConnectionDefaults(badSettings, blankPort, {}, problems);
    EXPECT_EQ(problems, std::vector<std::string>{"setting port='27793 ' is not valid (a port from "
                                                 "1 to 65535); no search connects with it"});
    EXPECT_FALSE(badSettings.connection.unusable.empty());
}

// A CA file named at a level above the one whose mode stands, with no mode of its own
// level, verifies: it is never weaker than that mode.
TEST_F(ClientEnvironment, ACaFileAboveTheModeVerifies) {
    struct TlsCase {
        const char* what;
        std::vector<std::string> args;
        Keys optionFile;
        std::map<std::string, std::string, std::less<>> settings;
        TTlsMode tls;
    };
    const std::vector<TlsCase> cases = {
        {"--tls-ca over tls=preferred",
         {"--tls-ca", ThereFile},
         {},
         {{"tls", "preferred"}},
         TTlsMode::verifyCa},
        {"--tls-ca over tls=disabled",
         {"--tls-ca", ThereFile},
         {},
         {{"tls", "disabled"}},
         TTlsMode::verifyCa},
        {"--tls-ca over tls=verify-identity",
         {"--tls-ca", ThereFile},
         {},
         {{"tls", "verify-identity"}},
         TTlsMode::verifyIdentity},
        {"tls_ca= over an option file's switch",
         {},
         {{"ssl-verify-server-cert", "0"}},
         {{"tls_ca", "/ca.pem"}},
         TTlsMode::verifyCa},
        {"tls_ca= with tls= at its own level",
         {},
         {},
         {{"tls", "required"}, {"tls_ca", "/ca.pem"}},
         TTlsMode::required},
        {"ssl-ca below --tls preferred",
         {"--tls", "preferred"},
         {{"ssl-ca", "/ca.pem"}},
         {},
         TTlsMode::preferred},
        {"ssl-ca below tls=required",
         {},
         {{"ssl-ca", "/ca.pem"}},
         {{"tls", "required"}},
         TTlsMode::required},
        {"ssl-ca alone", {}, {{"ssl-ca", "/ca.pem"}}, {}, TTlsMode::verifyCa},
    };
    for (const TlsCase& c : cases) {
        platform::ConnectionSettings settings;
        settings.keys = c.settings;
        TSearchOptions options = parseSearchOptions(c.args).options;
        std::vector<std::string> problems;
        applyConnectionDefaults(options, settings, optionFiles(c.optionFile), problems);
        EXPECT_EQ(options.connection.tls, c.tls) << c.what;
        EXPECT_TRUE(problems.empty()) << c.what;
    }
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
