// navlook-search's command line: options into a request, defaults, the password line,
// and the count line that decides the exit status.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cli/search_options.h"
#include "cli/stream_line_sink.h"

namespace {

struct TParseCase {
    std::vector<std::string> args;
    std::string error; // empty: parses
    void (*check)(const TSearchOptions&);
};

const std::vector<TParseCase>& parseCases() {
    static const std::vector<TParseCase> cases = {
        {{}, "", [](const TSearchOptions& o) {
             EXPECT_EQ(o.request.RowLimitText, "1000");
             EXPECT_FALSE(o.hostGiven || o.userGiven || o.passwordFromStdin || o.request.Advanced);
             EXPECT_EQ(o.request.TimeFilter + o.request.NameFilter + o.request.UrlFilter +
                           o.request.IpFilter + o.request.MacFilter + o.libraryFile,
                       "");
         }},
        {{"--host", "db.local", "--user", "reader", "--password-stdin"}, "", [](const TSearchOptions& o) {
             EXPECT_EQ(o.request.Host, "db.local");
             EXPECT_EQ(o.request.User, "reader");
             EXPECT_TRUE(o.hostGiven && o.userGiven && o.passwordFromStdin);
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
             EXPECT_TRUE(o.hostGiven);
             EXPECT_EQ(o.request.Host, "");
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
    TSearchOptions open = parseSearchOptions({}).options;
    EXPECT_TRUE(needsConnectionSettings(open));
    applyConnectionDefaults(open, {});
    EXPECT_EQ(open.request.Host, "localhost");
    EXPECT_EQ(open.request.User, "orv");
    EXPECT_EQ(open.request.Password, "");

    TSearchOptions fromSettings = parseSearchOptions({}).options;
    applyConnectionDefaults(fromSettings, {"192.0.2.1", "reader", "secret"});
    EXPECT_EQ(fromSettings.request.Host, "192.0.2.1");
    EXPECT_EQ(fromSettings.request.User, "reader");
    EXPECT_EQ(fromSettings.request.Password, "secret");

    TSearchOptions given = parseSearchOptions({"--host", "", "--user", "u", "--password-stdin"}).options;
    given.request.Password = "typed";
    EXPECT_FALSE(needsConnectionSettings(given));
    applyConnectionDefaults(given, {"192.0.2.1", "reader", "secret"});
    EXPECT_EQ(given.request.Host, "");
    EXPECT_EQ(given.request.User, "u");
    EXPECT_EQ(given.request.Password, "typed");
}

TEST(SearchOptions, PasswordIsTheFirstLineWithoutItsEnd) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"secret\nsecond line\n", "secret"}, {"secret\r\n", "secret"}, {"secret", "secret"},
        {" with blanks \n", " with blanks "}, {"\n", ""}, {"", ""}, {"密码\n", "密码"},
    };
    for (const auto& [input, password] : cases) {
        std::istringstream in(input);
        EXPECT_EQ(readFirstLine(in), password) << input;
    }
}

TEST(SearchOptions, CountLineGivesItsNumber) {
    EXPECT_EQ(countOfLine("查询结果：0 条"), 0);
    EXPECT_EQ(countOfLine("查询结果：-1 条"), -1);
    EXPECT_EQ(countOfLine("查询结果：1000000 条"), 1000000);
    EXPECT_EQ(countOfLine("连接成功"), std::nullopt);
    EXPECT_EQ(countOfLine("查询结果： 条"), std::nullopt);
    EXPECT_EQ(countOfLine("查询结果：1x 条"), std::nullopt);
}
