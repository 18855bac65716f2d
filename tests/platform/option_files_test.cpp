// The MySQL clients' option files as the mysql client reads them: groups, values,
// includes, and the files it passes over.
#include "platform/option_files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace fs = std::filesystem;
using Keys = std::map<std::string, std::string, std::less<>>;

namespace {

class OptionFiles : public testing::Test {
  protected:
    void TearDown() override { fs::remove_all(FDir); }
    std::string write(const std::string& name, const std::string& text, mode_t mode = 0600) {
        const fs::path file = FDir / name;
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
        chmod(file.c_str(), mode);
        return file.string();
    }
    Keys read(const std::vector<std::string>& files) {
        return platform::readOptionFiles(files, {"client", "navlook-search"}).keys;
    }
    fs::path FDir = [] {
        std::string pattern = (fs::temp_directory_path() / "navlook-cnf.XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        return fs::path(pattern);
    }();
};

struct FileCase {
    const char* what;
    std::string text;
    Keys keys;
};

} // namespace

TEST_F(OptionFiles, ReadTheClientsGroupsAsTheClientDoes) {
    const std::vector<FileCase> cases = {
        {"groups: ours and client, no other",
         "[mysqld]\nuser=mysql\n[client]\nuser=a\n[navlook-search]\nport=3307\n",
         {{"user", "a"}, {"port", "3307"}}},
        {"a later value wins", "[navlook-search]\nuser=b\n[client]\nuser=a\n", {{"user", "a"}}},
        {"blanks, comments and a bare switch",
         "# comment\n; comment\n[ client ]\n  host = db.example   # the "
         "server\nssl-verify-server-cert\n",
         {{"host", "db.example"}, {"ssl-verify-server-cert", ""}}},
        {"quotes and escapes",
         "[client]\npassword=\"p#ss w\\\\rd\"\nuser='o r'\n",
         {{"password", "p#ss w\\rd"}, {"user", "o r"}}},
        {"_ and - alike, loose- dropped",
         "[client]\nssl_ca=/ca.pem\nloose-ssl-key=/k.pem\n",
         {{"ssl-ca", "/ca.pem"}, {"ssl-key", "/k.pem"}}},
        {"keys before any group belong to none", "user=a\n[client]\n", {}},
    };
    for (const FileCase& c : cases)
        EXPECT_EQ(read({write("my.cnf", c.text)}), c.keys) << c.what;
}

TEST_F(OptionFiles, FollowIncludesAndPassOverWhatTheClientPassesOver) {
    write("conf.d/b.cnf", "[client]\nuser=from-b\n");
    write("conf.d/a.cnf", "[client]\nuser=from-a\nport=1\n");
    write("conf.d/ignored.txt", "[client]\nport=2\n");
    write("extra.cnf", "[client]\nhost=extra\n");
    const std::string main =
        write("my.cnf", "!includedir " + (FDir / "conf.d").string() + "\n!include " +
                            (FDir / "extra.cnf").string() + "\n");
    EXPECT_EQ(read({main}), (Keys{{"user", "from-b"}, {"port", "1"}, {"host", "extra"}}));

    // A file that includes itself ends.
    const std::string loop = write("loop.cnf", "");
    write("loop.cnf", "[client]\nuser=loop\n!include " + loop + "\n");
    EXPECT_EQ(read({loop}), (Keys{{"user", "loop"}}));

    const std::string open = write("open.cnf", "[client]\nuser=anyone\n", 0666);
    const platform::OptionFileKeys writable = platform::readOptionFiles({open}, {"client"});
    EXPECT_EQ(writable.keys, Keys{});
    EXPECT_EQ(writable.problems,
              std::vector<std::string>{"option file " + open + " is world-writable; ignored"});

    const std::string missing = (FDir / "missing.cnf").string();
    EXPECT_TRUE(platform::readOptionFiles({missing}, {"client"}).problems.empty());
    const platform::OptionFileKeys required =
        platform::readOptionFiles({missing}, {"client"}, true);
    EXPECT_TRUE(required.requiredFileMissing);
    EXPECT_EQ(required.problems,
              std::vector<std::string>{"cannot read the option file " + missing});
}

TEST(DefaultOptionFiles, AreTheClientsInItsOrder) {
    setenv("HOME", "/home/u", 1);
    setenv("MYSQL_HOME", "/mysql-home", 1);
    unsetenv("MARIADB_HOME");
    EXPECT_EQ(platform::defaultOptionFiles(),
              (std::vector<std::string>{"/etc/my.cnf", "/etc/mysql/my.cnf", "/mysql-home/my.cnf",
                                        "/home/u/.my.cnf"}));
    setenv("MARIADB_HOME", "/mariadb-home", 1);
    EXPECT_EQ(platform::defaultOptionFiles()[2], "/mariadb-home/my.cnf");
}
