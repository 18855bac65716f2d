// The MySQL clients' option files as the mysql client reads them: groups, values,
// includes, and the files it passes over.
#include "platform/option_files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>
#include <string>

namespace fs = std::filesystem;
using Keys = std::map<std::string, std::string, std::less<>>;

namespace {

// Compares platform::readOptionFiles with results written by hand and, for the table of single
// files, with what my_print_defaults prints for the same file. The fixture writes the files into a
// temporary folder, and clientReading turns the program's output into the same map of keys and set
// of bare names, so the readings can be compared directly. The other tests cover includes, files
// passed over or missing, and how the environment decides the default list.
class OptionFiles : public testing::Test {
  protected:
    void TearDown() override { fs::remove_all(FDir); }
    // Returns the full path, and replaces the file when the name is used again. The stream is a
    // temporary that closes at the end of its statement, so the text is on disk before the mode
    // changes. The mode is set by chmod because the umask does not cut it down, which the 0666
    // case needs.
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
    // Runs for each test, since every test gets its own fixture object. mkdtemp overwrites the X's
    // in the string itself, so the pattern must be writable.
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
    // Keys whose last occurrence had no "=". In keys they look the same as an empty value, so this
    // set is what tells "password" from "password=".
    std::set<std::string, std::less<>> bare = {};
    bool refused = false;
};

// What the client itself reads from one file: my_print_defaults prints each option of the
// groups as --key=value (--key for a bare one), or fails on a file that it refuses.
struct ClientReading {
    Keys keys;
    std::set<std::string, std::less<>> bare;
    bool refused = false;
};

// Runs the client's own tool on one file and parses its output. A nonzero exit status counts as a
// refusal, and that includes the shell failing to find the program.
ClientReading clientReading(const std::string& file) {
    const std::string command =
        "my_print_defaults --defaults-file='" + file + "' client navlook-search 2>/dev/null";
    ClientReading reading;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) throw std::runtime_error("cannot run my_print_defaults");
    std::string out;
    char buffer[4096];
    // Reads to the end of the output before pclose, so that the program can finish writing and its
    // exit status reflects the file.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        out.append(buffer, n);
    reading.refused = pclose(pipe) != 0;
    // Options start a line with "--"; a value may hold a line end of its own.
    if (!out.empty() && out.back() == '\n') out.pop_back();
    // Cuts the output at each line end followed by "--". For "--user=a\n--port=3307" the first cut
    // is at 8, the option is "user=a", and the next round starts at 9. After the last option the
    // position passes the end and the loop stops.
    for (std::size_t at = 0; at < out.size();) {
        std::size_t next = out.find("\n--", at);
        if (next == std::string::npos) next = out.size();
        const std::string option = out.substr(at + 2, next - at - 2);
        // The first "=" ends the key, so a value may hold more of them. Without one, the whole
        // option is the key.
        const std::size_t equals = option.find('=');
        std::string key = option.substr(0, equals);
        // Only the key is changed; underscores in the value stay. This comes before the prefix
        // test, so "loose_" is dropped as well.
        std::replace(key.begin(), key.end(), '_', '-');
        if (key.starts_with("loose-")) key.erase(0, 6);
        if (equals == std::string::npos)
            reading.bare.insert(key);
        else
            reading.bare.erase(key);
        reading.keys[key] = equals == std::string::npos ? "" : option.substr(equals + 1);
        at = next + 1;
    }
    return reading;
}

} // namespace

TEST_F(OptionFiles, ReadTheClientsGroupsAsTheClientDoes) {
    const std::vector<FileCase> cases = {
        {"groups: ours and client, no other",
         "[mysqld]\nuser=mysql\n[client]\nuser=a\n[navlook-search]\nport=3307\n",
         {{"user", "a"}, {"port", "3307"}}},
        {"a later value wins", "[navlook-search]\nuser=b\n[client]\nuser=a\n", {{"user", "a"}}},
        {"blanks, comments and a bare switch",
         "# comment\n; comment\n[client ]\n  host = db.example   # the "
         "server\nssl-verify-server-cert\n",
         {{"host", "db.example"}, {"ssl-verify-server-cert", ""}},
         {"ssl-verify-server-cert"}},
        {"a blank after the [ is part of the name", "[ client]\nhost=h\n", {}},
        {"quotes and escapes",
         "[client]\npassword=\"p#ss w\\\\rd\"\nuser='o r'\n",
         {{"password", "p#ss w\\rd"}, {"user", "o r"}}},
        {"_ and - alike, loose- dropped",
         "[client]\nssl_ca=/ca.pem\nloose-ssl-key=/k.pem\n",
         {{"ssl-ca", "/ca.pem"}, {"ssl-key", "/k.pem"}}},
        // Escapes count outside quotes too; one the client does not know stays as written.
        {"escapes outside quotes",
         "[client]\npassword=x\\\\y\nuser=a\\sb\nhost=p\\'q\nsocket=t\\tr\\rb\\bz\\0\\z\\\n",
         {{"password", "x\\y"},
          {"user", "a b"},
          {"host", "p'q"},
          {"socket", "t\tr\rb\bz\\0\\z\\"}}},
        {"quotes: only a matching pair round the value",
         "[client]\nuser=\"a\\\"b\"\nhost='x'y'\nsocket=\"q\nport=\" 12 \"\n",
         {{"user", "a\"b"}, {"host", "x'y"}, {"socket", "\"q"}, {"port", " 12 "}}},
        {"a comment anywhere outside quotes",
         "[client]\nssl-cert=x#y\nssl-ca='x # y'\n",
         {{"ssl-cert", "x"}, {"ssl-ca", "x # y"}}},
        {"group names in any case",
         "[CLIENT]\nuser=a\n[Navlook-Search]\nport=1\n",
         {{"user", "a"}, {"port", "1"}}},
        {"a bare password asks for one", "[client]\npassword\n", {{"password", ""}}, {"password"}},
        {"a password= after a bare one", "[client]\npassword\npassword=\n", {{"password", ""}}},
        // The client refuses such a file whole.
        {"an option before any group", "user=a\n[client]\nhost=h\n", {}, {}, true},
        {"a group without its ]", "[client\nhost=h\n", {}, {}, true},
    };
    for (const FileCase& c : cases) {
        // Every row rewrites the same my.cnf, and both readers get that one file.
        const std::string file = write("my.cnf", c.text);
        const platform::OptionFileKeys ours =
            platform::readOptionFiles({file}, {"client", "navlook-search"});
        // For a refused file the keys are not compared, neither here nor with the client; the
        // refusal itself and our bare set still are.
        if (!c.refused) {
            EXPECT_EQ(ours.keys, c.keys) << c.what;
        }
        EXPECT_EQ(ours.bare, c.bare) << c.what;
        EXPECT_EQ(ours.refused, c.refused) << c.what;
        // The client's own reading is the reference.
        const ClientReading client = clientReading(file);
        EXPECT_EQ(client.refused, c.refused) << c.what;
        if (!c.refused) {
            EXPECT_EQ(client.keys, ours.keys) << c.what;
            EXPECT_EQ(client.bare, ours.bare) << c.what;
        }
    }
    // Each value's file and line, for the messages about it.
    const std::string placed = write("placed.cnf", "[client]\n\nuser=a\n");
    // Blank lines count: the value stands on the third line, after the group and an empty line.
    EXPECT_EQ(platform::readOptionFiles({placed}, {"client"}).origins,
              (Keys{{"user", placed + " line 3"}}));
    const std::string early = write("early.cnf", "# first\nuser=a\n");
    EXPECT_EQ(platform::readOptionFiles({early}, {"client"}).problems,
              std::vector<std::string>{"option file " + early +
                                       " line 2: an option before any group, such as [client]"});
}

TEST_F(OptionFiles, FollowIncludesAndPassOverWhatTheClientPassesOver) {
    // b.cnf is created before a.cnf, yet its user must win, so the folder is read in name order
    // and not in order of creation. The port from a.cnf survives because b.cnf sets none, and
    // ignored.txt would turn it into 2 if its ending were accepted.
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

    // Any user may write to this file, so it must give no keys at all, only the reason.
    const std::string open = write("open.cnf", "[client]\nuser=anyone\n", 0666);
    const platform::OptionFileKeys writable = platform::readOptionFiles({open}, {"client"});
    EXPECT_EQ(writable.keys, Keys{});
    EXPECT_EQ(writable.problems,
              std::vector<std::string>{"option file " + open + " is world-writable; ignored"});

    const std::string missing = (FDir / "missing.cnf").string();
    // A missing file is silent by default. With the third argument true, the same path sets
    // requiredFileMissing and reports a problem.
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
    // Must be unset for the first list: when set, it takes the third place from MYSQL_HOME, as the
    // last check shows with both variables set.
    unsetenv("MARIADB_HOME");
    EXPECT_EQ(platform::defaultOptionFiles(),
              (std::vector<std::string>{"/etc/my.cnf", "/etc/mysql/my.cnf", "/mysql-home/my.cnf",
                                        "/home/u/.my.cnf"}));
    setenv("MARIADB_HOME", "/mariadb-home", 1);
    EXPECT_EQ(platform::defaultOptionFiles()[2], "/mariadb-home/my.cnf");
}
