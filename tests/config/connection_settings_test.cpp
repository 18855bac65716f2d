// The table of connection settings: what each level of sources sets over the one before
// (the option files, navlook.conf, the environment, the command line), the values that
// do not hold, and a CA file that asks for verification.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "config/connection_settings.h"
#include "tests/support/option_file_keys.h"

namespace {

using Keys = std::map<std::string, std::string, std::less<>>;
using Flags = std::vector<std::pair<std::string, std::string>>;

// A file that is there to read, where an option names one.
const std::string ThereFile = "/proc/self/exe";

using testsupport::optionFiles;

// The levels in navlook-search's order, each one settled before the next.
TConnectionChoice readLevels(const Keys& optionFile, const platform::ConnectionSettings& settings,
                             const Flags& flags, std::vector<std::string>& problems) {
    TConnectionChoice choice;
    applyOptionFileKeys(optionFiles(optionFile), choice, problems);
    settleConnectionChoice(choice);
    applySettingsFile(settings, choice, problems);
    settleConnectionChoice(choice);
    applyEnvironment(choice, problems);
    settleConnectionChoice(choice);
    for (const auto& [flag, text] : flags)
        if (const TSettingAssignment assignment = connectionSettingOfFlag(flag)->parse(text))
            assignment(choice);
        else
            ADD_FAILURE() << flag << " " << text;
    settleConnectionChoice(choice);
    return choice;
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
    const TConnectionChoice open = readLevels({}, {}, {}, problems);
    EXPECT_FALSE(open.host || open.user || open.password); // the defaults are the caller's
    EXPECT_EQ(open.options.port, 3306);
    EXPECT_EQ(open.options.socket, "");
    EXPECT_EQ(open.options.connectTimeout, 10u);
    EXPECT_EQ(open.options.readTimeout, 120u);
    EXPECT_EQ(open.options.searchTimeout, 600u);
    EXPECT_EQ(open.options.tls, TTlsMode::preferred);
    EXPECT_EQ(open.options.charset, "utf8mb4");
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
    const TConnectionChoice fromFile = readLevels(optionFile, {}, {}, problems);
    EXPECT_EQ(fromFile.host, "files.example");
    EXPECT_EQ(fromFile.user, "filer");
    EXPECT_EQ(fromFile.password, "from-file");
    EXPECT_EQ(fromFile.options.port, 3310);
    EXPECT_EQ(fromFile.options.socket, "/file.sock");
    EXPECT_EQ(fromFile.options.tlsCa, "/file-ca.pem");
    EXPECT_EQ(fromFile.options.tls, TTlsMode::verifyCa); // a CA file alone verifies
    EXPECT_EQ(fromFile.options.tlsCert + fromFile.options.tlsKey, "/c.pem/k.pem");
    EXPECT_EQ(fromFile.options.charset, "utf8mb4");
    EXPECT_EQ(problems, std::vector<std::string>{});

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
    const TConnectionChoice fromSettings = readLevels(optionFile, settings, {}, problems);
    EXPECT_EQ(fromSettings.host, "192.0.2.1");
    EXPECT_EQ(fromSettings.user, "reader");
    EXPECT_EQ(fromSettings.password, "secret"); // the keyring's, over the option file's
    EXPECT_EQ(fromSettings.options.connectTimeout, 3u);
    EXPECT_EQ(fromSettings.options.readTimeout, 120u);
    EXPECT_EQ(fromSettings.options.searchTimeout, 30u);
    EXPECT_EQ(fromSettings.options.tls, TTlsMode::required); // a mode given: the CA alone no more
    EXPECT_EQ(fromSettings.options.serverPublicKey, "/etc/navlook/server-key.pem");
    EXPECT_EQ(fromSettings.options.charset, "gbk");
    EXPECT_EQ(fromSettings.options.port, 3311);
    EXPECT_EQ(fromSettings.options.socket, "/file.sock");
    EXPECT_EQ(problems,
              std::vector<std::string>{"setting read_timeout='soon' is not valid; ignored"});

    setenv("MYSQL_TCP_PORT", "3312", 1);
    setenv("MYSQL_UNIX_PORT", "/env.sock", 1);
    const TConnectionChoice fromEnvironment = readLevels(optionFile, settings, {}, problems);
    EXPECT_EQ(fromEnvironment.options.port, 3312);
    EXPECT_EQ(fromEnvironment.options.socket, "/env.sock");

    // A file that was passed over may have asked for more: it never weakens encryption.
    platform::ConnectionSettings unread;
    unread.fileProblem = "not a regular file";
    EXPECT_EQ(readLevels({}, unread, {}, problems).options.tls, TTlsMode::verifyIdentity);

    problems.clear();
    const TConnectionChoice given = readLevels(optionFile, settings,
                                               {{"--host", ""},
                                                {"-u", "u"},
                                                {"--port", "3307"},
                                                {"--socket", "/s"},
                                                {"--connect-timeout", "0"},
                                                {"--search-timeout", "0"},
                                                {"--tls", "disabled"},
                                                {"--charset", "latin1"},
                                                {"--server-public-key", ThereFile}},
                                               problems);
    EXPECT_EQ(given.host, "");
    EXPECT_EQ(given.user, "u");
    EXPECT_EQ(given.options.port, 3307);
    EXPECT_EQ(given.options.socket, "/s");
    EXPECT_EQ(given.options.connectTimeout, 0u);
    EXPECT_EQ(given.options.searchTimeout, 0u);
    EXPECT_EQ(given.options.tls, TTlsMode::disabled);
    EXPECT_EQ(given.options.serverPublicKey, ThereFile);
    EXPECT_EQ(given.options.charset, "latin1");

    setenv("MYSQL_TCP_PORT", "port", 1);
    problems.clear();
    const TConnectionChoice badEnvironment = readLevels(
        {{"port", "0"}, {"ssl-verify-server-cert", ""}}, {}, {{"--tls-ca", ThereFile}}, problems);
    // The switch named a mode, and a CA above it asks for no less.
    EXPECT_EQ(badEnvironment.options.tls, TTlsMode::verifyIdentity);
    // A port that does not hold never falls back to 3306: nothing connects.
    EXPECT_EQ(badEnvironment.options.unusable,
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
    problems.clear();
    const TConnectionChoice badSettings = readLevels({}, blankPort, {{"--port", "3307"}}, problems);
    EXPECT_EQ(problems, std::vector<std::string>{"setting port='27793 ' is not valid (a port from "
                                                 "1 to 65535); no search connects with it"});
    EXPECT_FALSE(badSettings.options.unusable.empty());
}

// The client takes the beginning of an option's name for the option: such a key would log
// in or connect otherwise than the client does, so nothing connects with it. The whole
// name, or another program's option, is no abbreviation.
TEST_F(ClientEnvironment, AnAbbreviatedKeyConnectsNowhere) {
    const std::vector<std::pair<Keys, std::string>> cases = {
        {{{"pass", "secret"}},
         "option file: pass is short for password to the mariadb client; "
         "write password; no search connects with it"},
        {{{"ho", "db.example"}},
         "option file: ho is short for host to the mariadb client; write "
         "host; no search connects with it"},
        {{{"password", "secret"}, {"user", "orv"}}, ""},
        // Beside the whole name, that one stands.
        {{{"pass", "x"}, {"password", "secret"}}, ""},
        {{{"pager", "less"}, {"p", "1"}}, ""},
    };
    for (const auto& [keys, unusable] : cases) {
        std::vector<std::string> problems;
        EXPECT_EQ(readLevels(keys, {}, {}, problems).options.unusable, unusable)
            << keys.begin()->first;
    }
}

// A CA file named at a level above the one whose mode stands, with no mode of its own
// level, verifies: it is never weaker than that mode.
TEST_F(ClientEnvironment, ACaFileAboveTheModeVerifies) {
    struct TlsCase {
        const char* what;
        Flags flags;
        Keys optionFile;
        std::map<std::string, std::string, std::less<>> settings;
        TTlsMode tls;
    };
    const std::vector<TlsCase> cases = {
        {"--tls-ca over tls=preferred",
         {{"--tls-ca", ThereFile}},
         {},
         {{"tls", "preferred"}},
         TTlsMode::verifyCa},
        {"--tls-ca over tls=disabled",
         {{"--tls-ca", ThereFile}},
         {},
         {{"tls", "disabled"}},
         TTlsMode::verifyCa},
        {"--tls-ca over tls=verify-identity",
         {{"--tls-ca", ThereFile}},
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
         {{"--tls", "preferred"}},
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
        std::vector<std::string> problems;
        EXPECT_EQ(readLevels(c.optionFile, settings, c.flags, problems).options.tls, c.tls)
            << c.what;
        EXPECT_TRUE(problems.empty()) << c.what;
    }
}

} // namespace
