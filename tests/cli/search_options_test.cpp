// navlook-search's command line: options into a request, defaults, the password line,
// and the count line that decides the exit status.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cli/search_options.h"

namespace {

// The connection settings' options as given: "--flag=text " each.
std::string flagTexts(const TSearchOptions& options) {
    std::string texts;
    for (const auto& [setting, value] : options.connectionFlags)
        texts += std::string(setting->flag) + "=" + value + " ";
    return texts;
}

struct TParseCase {
    std::vector<std::string> args;
    std::string error; // empty: parses
    void (*check)(const TSearchOptions&);
};

const std::vector<TParseCase>& parseCases() {
    static const std::vector<TParseCase> cases = {
        {{}, "", [](const TSearchOptions& o) {
             EXPECT_EQ(o.request.RowLimitText, "1000");
             EXPECT_FALSE(o.passwordFromStdin || o.request.Advanced);
             EXPECT_TRUE(o.connectionFlags.empty());
             EXPECT_EQ(o.request.TimeFilter + o.request.NameFilter + o.request.UrlFilter +
                           o.request.IpFilter + o.request.MacFilter + o.libraryFile,
                       "");
         }},
        {{"--host", "db.local", "--user", "reader", "--password-stdin"}, "", [](const TSearchOptions& o) {
             EXPECT_EQ(flagTexts(o), "--host=db.local --user=reader ");
             EXPECT_TRUE(o.passwordFromStdin);
         }},
        {{"--rows", " 12 ", "--time", ">2007", "--name", "PC A", "--url", "x", "--ip", "1.", "--mac",
          "00-", "--advanced", "--library", "/x/lib.so"},
         "", [](const TSearchOptions& o) {
             EXPECT_EQ(o.request.RowLimitText, " 12 "); // passed on as typed
             EXPECT_EQ(o.request.TimeFilter, ">2007");
             EXPECT_EQ(o.request.NameFilter, "PC A");
             EXPECT_EQ(o.request.UrlFilter, "x");
             EXPECT_EQ(o.request.IpFilter, "1.");
             EXPECT_EQ(o.request.MacFilter, "00-");
             EXPECT_TRUE(o.request.Advanced);
             EXPECT_EQ(o.libraryFile, "/x/lib.so");
         }},
        {{"--name=a=b", "--rows=", "--host="}, "", [](const TSearchOptions& o) {
             EXPECT_EQ(o.request.NameFilter, "a=b");
             EXPECT_EQ(o.request.RowLimitText, "");
             EXPECT_EQ(flagTexts(o), "--host= ");
         }},
        {{"--name", "--advanced"}, "", [](const TSearchOptions& o) {
             // A value is any text, even one that looks like an option.
             EXPECT_EQ(o.request.NameFilter, "--advanced");
             EXPECT_FALSE(o.request.Advanced);
         }},
        {{"--name", "a", "--name", "b"}, "", [](const TSearchOptions& o) { EXPECT_EQ(o.request.NameFilter, "b"); }},
        {{"--help"}, "", [](const TSearchOptions& o) { EXPECT_TRUE(o.showHelp); }},
        {{"--version"}, "", [](const TSearchOptions& o) { EXPECT_TRUE(o.showVersion); }},
        {{"--password", "secret"}, "unknown option --password", nullptr},
        {{"--bogus"}, "unknown option --bogus", nullptr},
        {{"-h"}, "unexpected argument '-h'", nullptr},
        {{"PC-A"}, "unexpected argument 'PC-A'", nullptr},
        {{"--rows"}, "option --rows needs a value", nullptr},
        {{"--advanced=yes"}, "option --advanced takes no value", nullptr},
        {{"--format", "csv", "--verbose", "--tls", "verify-identity", "--tls-ca", "/ca.pem"}, "",
         [](const TSearchOptions& o) {
             EXPECT_EQ(o.format, TOutputFormat::csv);
             EXPECT_TRUE(o.verbose);
             EXPECT_EQ(flagTexts(o), "--tls=verify-identity --tls-ca=/ca.pem ");
         }},
        {{"--port", "0"}, "option --port takes a port from 1 to 65535, not '0'", nullptr},
        {{"--port=65536"}, "option --port takes a port from 1 to 65535, not '65536'", nullptr},
        {{"--port", " 3306"}, "option --port takes a port from 1 to 65535, not ' 3306'", nullptr},
        {{"--read-timeout", "-1"}, "option --read-timeout takes a number of seconds, not '-1'", nullptr},
        // Longer waits would overflow the library's count of milliseconds.
        {{"--read-timeout", "4294968"}, "option --read-timeout takes a number of seconds, not '4294968'", nullptr},
        {{"--connect-timeout=86401"}, "option --connect-timeout takes a number of seconds, not '86401'", nullptr},
        {{"--connect-timeout", "86400"}, "", [](const TSearchOptions& o) {
             EXPECT_EQ(flagTexts(o), "--connect-timeout=86400 ");
         }},
        {{"--search-timeout", "86401"}, "option --search-timeout takes a number of seconds, not '86401'", nullptr},
        {{"--tls", "on"},
         "option --tls takes one of disabled, preferred, required, verify-ca, verify-identity, not 'on'",
         nullptr},
        {{"--format", "xml"}, "option --format takes one of lines, tsv, csv, json, not 'xml'", nullptr},
        {{"--charset", "gbk;drop"}, "option --charset takes a character set name, not 'gbk;drop'", nullptr},
    };
    return cases;
}

} // namespace

TEST(SearchOptions, ParsesEachForm) {
    for (const TParseCase& c : parseCases()) {
        std::string shown;
        for (const std::string& a : c.args) shown += "[" + a + "]";
        TParsedOptions parsed = parseSearchOptions(c.args);
        EXPECT_EQ(parsed.error, c.error) << shown;
        if (c.check != nullptr && parsed.error.empty()) c.check(parsed.options);
    }
}

TEST(SearchOptions, ConnectionDefaultsFillOnlyWhatTheCommandLineLeftOpen) {
    std::vector<std::string> problems;
    TSearchOptions open = parseSearchOptions({}).options;
    EXPECT_TRUE(needsKeyringPassword(open));
    applyConnectionDefaults(open, {}, problems);
    EXPECT_EQ(open.request.Host, "localhost");
    EXPECT_EQ(open.request.User, "orv");
    EXPECT_EQ(open.request.Password, "");
    EXPECT_EQ(open.connection.port, 3306);
    EXPECT_EQ(open.connection.connectTimeout, 10u);
    EXPECT_EQ(open.connection.readTimeout, 120u);
    EXPECT_EQ(open.connection.searchTimeout, 600u);
    EXPECT_EQ(open.connection.tls, TTlsMode::preferred);
    EXPECT_EQ(open.connection.charset, "utf8mb4");

    platform::ConnectionSettings settings;
    settings.keys = {{"host", "192.0.2.1"}, {"user", "reader"}, {"connect_timeout", "3"},
                     // does not hold: the default, and a word about it
                     {"read_timeout", "soon"}, {"search_timeout", "30"}, {"tls", "required"},
                     {"charset", "gbk"}, {"server_public_key", "/etc/navlook/server-key.pem"}};
    settings.password = "secret";

    TSearchOptions fromSettings = parseSearchOptions({}).options;
    applyConnectionDefaults(fromSettings, settings, problems);
    EXPECT_EQ(fromSettings.request.Host, "192.0.2.1");
    EXPECT_EQ(fromSettings.request.User, "reader");
    EXPECT_EQ(fromSettings.request.Password, "secret");
    EXPECT_EQ(fromSettings.connection.connectTimeout, 3u);
    EXPECT_EQ(fromSettings.connection.readTimeout, 120u);
    EXPECT_EQ(fromSettings.connection.searchTimeout, 30u);
    EXPECT_EQ(fromSettings.connection.tls, TTlsMode::required);
    EXPECT_EQ(fromSettings.connection.serverPublicKey, "/etc/navlook/server-key.pem");
    EXPECT_EQ(fromSettings.connection.charset, "gbk");
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("read_timeout='soon'"), std::string::npos) << problems[0];

    // A file that was passed over may have asked for more: it never weakens encryption.
    platform::ConnectionSettings unread;
    unread.fileProblem = "not a regular file";
    TSearchOptions fromUnread = parseSearchOptions({}).options;
    problems.clear();
    applyConnectionDefaults(fromUnread, unread, problems);
    EXPECT_EQ(fromUnread.connection.tls, TTlsMode::verifyIdentity);

    TSearchOptions given = parseSearchOptions({"--host", "", "--user", "u", "--password-stdin", "--port",
                                               "3307", "--socket", "/s", "--connect-timeout", "0",
                                               "--search-timeout", "0", "--tls", "disabled", "--charset", "latin1",
                                               "--server-public-key", "/key.pem"})
                               .options;
    given.request.Password = "typed";
    EXPECT_FALSE(needsKeyringPassword(given));
    applyConnectionDefaults(given, settings, problems);
    EXPECT_EQ(given.request.Host, "");
    EXPECT_EQ(given.request.User, "u");
    EXPECT_EQ(given.request.Password, "typed");
    EXPECT_EQ(given.connection.port, 3307);
    EXPECT_EQ(given.connection.socket, "/s");
    EXPECT_EQ(given.connection.connectTimeout, 0u);
    EXPECT_EQ(given.connection.searchTimeout, 0u);
    EXPECT_EQ(given.connection.tls, TTlsMode::disabled);
    EXPECT_EQ(given.connection.serverPublicKey, "/key.pem");
    EXPECT_EQ(given.connection.charset, "latin1");
}

struct TPasswordCase {
    std::string input;
    std::optional<std::string> password; // absent: a problem
    std::string problem;
};

TEST(SearchOptions, PasswordIsTheFirstLineWithoutItsEnd) {
    const std::string longest(MaxPasswordBytes, 'p');
    const std::string tooLong = "the password line on standard input is longer than 64 KiB";
    const std::string nul = "the password line on standard input holds a NUL byte";
    const std::vector<TPasswordCase> cases = {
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
    for (const TPasswordCase& c : cases) {
        std::istringstream in(c.input);
        const TPasswordLine line = readPasswordLine(in);
        const std::string shown = c.input.substr(0, 40);
        EXPECT_EQ(line.password, c.password) << shown;
        EXPECT_EQ(line.problem, c.problem) << shown;
    }
}
