// The MySQL clients' option files as the mysql client reads them: groups, values,
// includes, and the files it passes over.
#include "platform/option_files.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>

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

ClientReading clientReading(const std::string& file) {
    const std::string command =
        "my_print_defaults --defaults-file='" + file + "' client navlook-search 2>/dev/null";
    ClientReading reading;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) throw std::runtime_error("cannot run my_print_defaults");
    std::string out;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        out.append(buffer, n);
    reading.refused = pclose(pipe) != 0;
    // Options start a line with "--"; a value may hold a line end of its own.
    if (!out.empty() && out.back() == '\n') out.pop_back();
    for (std::size_t at = 0; at < out.size();) {
        std::size_t next = out.find("\n--", at);
        if (next == std::string::npos) next = out.size();
        const std::string option = out.substr(at + 2, next - at - 2);
        const std::size_t equals = option.find('=');
        // my_print_defaults shows a name as written; the client compares it in lower case
        // (HOST= sets the host).
        std::string key = option.substr(0, equals);
        for (char& c : key)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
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
        {"option names in any case, as the client compares them",
         "[client]\nHOST=h\nPass_Word=p\nLoose-SSL-CA=/ca.pem\n",
         {{"host", "h"}, {"pass-word", "p"}, {"ssl-ca", "/ca.pem"}}},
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
        const std::string file = write("my.cnf", c.text);
        const platform::OptionFileKeys ours =
            platform::readOptionFiles({file}, {"client", "navlook-search"});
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

namespace {

// What my_print_defaults prints for one file, and whether it took the file.
struct PrintedDefaults {
    bool accepted = false;
    std::string out;
};

PrintedDefaults printDefaults(const std::string& file) {
    const std::string command =
        "my_print_defaults --defaults-file='" + file + "' client navlook-search 2>/dev/null";
    PrintedDefaults printed;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return printed;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        printed.out.append(buffer, n);
    printed.accepted = pclose(pipe) == 0;
    return printed;
}

// Our reading of the file as my_print_defaults prints it: each option a line.
std::string printed(const platform::OptionFileKeys& read) {
    std::string out;
    for (const platform::OptionFileEntry& entry : read.entries)
        out += "--" + entry.key + (entry.value ? "=" + *entry.value : "") + "\n";
    return out;
}

// Option files of every shape the client's reader meets: its blanks (the byte 0xA0 among
// them), comments, quotes and escapes, NUL bytes, lines longer than its buffer, groups
// in any case, and includes of files and folders that are there or not, or say nothing.
class Corpus {
  public:
    explicit Corpus(const fs::path& dir) : FDir(dir) {}

    // A case: its file, with the files and folders it includes beside it.
    std::string make(int number) {
        const fs::path folder = FDir / std::to_string(number);
        fs::create_directories(folder);
        FIncludable.clear();
        if (chance(35))
            for (int i = 0, n = 1 + below(2); i < n; ++i)
                FIncludable.push_back(
                    write(folder / ("inc" + std::to_string(i) + ".cnf"), text(4, false)));
        if (chance(20)) {
            const fs::path conf = folder / "conf.d";
            fs::create_directories(conf);
            for (int i = 0, n = below(4); i < n; ++i)
                write(conf / (std::string(1, static_cast<char>('a' + below(4))) + ".cnf"),
                      text(4, false));
            write(conf / "notes.txt", "[client]\nhost=never\n");
            if (chance(30)) fs::create_directories(conf / "folder.cnf");
            FIncludable.push_back("dir:" + conf.string());
        }
        const fs::path file = folder / "my.cnf";
        write(file, text(12, true));
        // Now and then a file includes itself, down to the client's bound.
        if (chance(3)) {
            std::ofstream(file, std::ios::app) << "\n!include " << file.string() << "\n";
        }
        return file.string();
    }

  private:
    unsigned below(unsigned n) { return FRandom() % n; }
    bool chance(unsigned percent) { return below(100) < percent; }
    template <std::size_t N> const char* pick(const char* const (&choices)[N]) {
        return choices[below(N)];
    }

    std::string write(const fs::path& path, const std::string& text) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
        chmod(path.c_str(), 0600);
        return path.string();
    }

    std::string blanks() {
        static constexpr const char* Blanks[] = {"",   "",   "",   " ",    "  ",  "\t",
                                                 "\v", "\f", "\r", "\xa0", " \v", "\t "};
        return pick(Blanks);
    }

    std::string key() {
        static constexpr const char* Keys[] = {
            "host",          "user",      "port",
            "password",      "ssl-ca",    "SSL_Verify_Server_Cert",
            "loose-ssl-key", "skip-ssl",  "ke y",
            "k#ey",          "'q'uote",   "x.y",
            "h\xc3\xbcst",   "a\xc3\xa0", "socket",
            "enable-ssl",    "\"k",       "k;"};
        return pick(Keys);
    }

    std::string value() {
        static constexpr const char* Values[] = {"v",
                                                 "a b",
                                                 " spaced ",
                                                 "\"quoted\"",
                                                 "'single'",
                                                 "\"unclosed",
                                                 "p#ss",
                                                 "'x # y'",
                                                 "\"a\\\"b\"",
                                                 "",
                                                 "e\\\\s\\s\\t\\n\\z\\",
                                                 "voil\xc3\xa0",
                                                 "tail\xa0",
                                                 "1\v",
                                                 "'",
                                                 "\"\"",
                                                 "x'y'z",
                                                 "=more=",
                                                 "#",
                                                 "\\'q\\'"};
        if (chance(3)) return std::string(4080 + below(40), 'v') + pick(Values);
        return pick(Values);
    }

    std::string include() {
        static constexpr const char* Keywords[] = {"include",  "includedir", "include",
                                                   "includex", "include\t",  "includedir "};
        std::string target;
        bool folder = false;
        const unsigned kind = below(20);
        if (kind < 8 && !FIncludable.empty()) {
            target = FIncludable[below(static_cast<unsigned>(FIncludable.size()))];
            folder = target.starts_with("dir:");
            if (folder) target = target.substr(4);
        } else if (kind < 10) {
            target = (FDir / "missing.cnf").string();
        } else if (kind < 11) {
            target = (FDir / "missing.d").string();
            folder = true;
        } else if (kind < 13) {
            target = "~/home.cnf";
        } else if (kind < 14) {
            target = "";
        } else {
            target = (FDir / "shared.cnf").string();
        }
        const std::string keyword =
            chance(85) ? (folder ? "includedir" : "include") : pick(Keywords);
        return blanks() + "!" + (chance(10) ? " " : "") + keyword + " " + blanks() + target +
               blanks();
    }

    std::string group() {
        static constexpr const char* Names[] = {
            "[client]",         "[client]",         "[CLIENT]", "[client ]",    "[ client]",
            "[navlook-search]", "[Navlook-Search]", "[mysqld]", "[client\v]",   "[]",
            "[client]x",        "[client]]",        "[client]", "[client\xa0]", "[clientx]",
            "[client]",         "[client]",         "[client]", "[client]",     "[client"};
        return blanks() + pick(Names) + blanks();
    }

    std::string line(bool directives) {
        const unsigned kind = below(100);
        std::string text;
        if (kind < 8)
            text = blanks();
        else if (kind < 14)
            text = blanks() + (chance(50) ? "#" : ";") + " a comment";
        else if (kind < 24)
            text = group();
        else if (kind < 32 && directives)
            text = include();
        else if (kind < 60)
            text = blanks() + key() + blanks();
        else
            text = blanks() + key() + blanks() + "=" + blanks() + value() + blanks() +
                   (chance(15) ? " # note" : "");
        if (chance(3)) text.insert(below(static_cast<unsigned>(text.size() + 1)), 1, '\0');
        return text;
    }

    std::string text(int lines, bool directives) {
        std::string text = chance(92) ? group() + "\n" : "";
        for (int i = 0, n = 1 + below(static_cast<unsigned>(lines)); i < n; ++i)
            text += line(directives) + (chance(5) ? "\r\n" : "\n");
        // The last line without its end, now and then.
        if (chance(8) && !text.empty()) text.pop_back();
        return text;
    }

    fs::path FDir;
    std::mt19937 FRandom{20261231};
    std::vector<std::string> FIncludable;
};

} // namespace

// Each generated file as my_print_defaults reads it: the same options in the same order,
// or refused where it refuses. Where this reader is stricter on purpose (an error in an
// included file, an option without a name, as doc/tls.md lists), it refuses and the
// client does not.
TEST_F(OptionFiles, AgreeWithMyPrintDefaultsOnAGeneratedCorpus) {
    const char* savedHome = std::getenv("HOME");
    const std::string home = savedHome != nullptr ? savedHome : "";
    setenv("HOME", FDir.c_str(), 1);
    write("home.cnf", "[client]\nuser=from-home\n");
    write("shared.cnf", "[client]\nhost=shared\n[navlook-search]\nport=3\n");
    Corpus corpus(FDir);
    constexpr int Cases = 1500;
    std::vector<std::string> files;
    for (int i = 0; i < Cases; ++i)
        files.push_back(corpus.make(i));
    std::vector<PrintedDefaults> client(files.size());
    std::atomic<std::size_t> next = 0;
    std::vector<std::thread> runners;
    for (int i = 0; i < 6; ++i)
        runners.emplace_back([&] {
            for (std::size_t at; (at = next++) < files.size();)
                client[at] = printDefaults(files[at]);
        });
    for (std::thread& runner : runners)
        runner.join();

    int agreed = 0, refusedByBoth = 0, stricter = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const platform::OptionFileKeys ours = platform::readOptionFiles(
            {files[i]}, {"client", "navlook-search"}, true, [](std::string_view) { return true; });
        SCOPED_TRACE(files[i]);
        ASSERT_FALSE(ours.requiredFileMissing);
        ASSERT_FALSE(ours.passedOver);
        if (!client[i].accepted) {
            EXPECT_TRUE(ours.refused) << printed(ours);
            ++refusedByBoth;
        } else if (ours.refused) {
            const std::string& why = ours.problems.back();
            EXPECT_TRUE(why.ends_with("(in an included file)") ||
                        why.ends_with(": an option without a name"))
                << why;
            ++stricter;
        } else {
            EXPECT_EQ(printed(ours), client[i].out);
            ++agreed;
        }
    }
    std::printf("%zu files in %d cases: %d read alike, %d refused by both, %d refused here "
                "alone\n",
                static_cast<std::size_t>(std::distance(fs::recursive_directory_iterator(FDir),
                                                       fs::recursive_directory_iterator())),
                Cases, agreed, refusedByBoth, stricter);
    setenv("HOME", home.c_str(), 1);
}

// What the client would read but this reader passes over, with a word: a FIFO or a
// device is never waited on, and a file larger than 1 MiB is not read into memory. Each
// one may have asked for more, so passedOver says so.
TEST_F(OptionFiles, PassOverFifosDevicesAndLargeFilesWithoutWaitingOrReadingThem) {
    const std::string fifo = (FDir / "fifo.cnf").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string large = write("large.cnf", "");
    // A sparse file: its size is there at no cost of the disk's.
    ASSERT_EQ(truncate(large.c_str(), 1L << 30), 0);
    const std::string justOver = write("just-over.cnf", "[client]\n" + std::string(1 << 20, '#'));
    std::string fullText = "[client]\nuser=full\n";
    fullText += std::string((1 << 20) - fullText.size(), '\n');
    const std::string full = write("full.cnf", fullText);

    struct Case {
        const char* what;
        std::string text; // of the file that is read
        std::string problem;
        bool passedOver;
    };
    const std::vector<Case> cases = {
        {"a FIFO included", "[client]\n!include " + fifo + "\n",
         "option file " + fifo +
             " is not a regular file (a FIFO, a device or a socket); passed over",
         true},
        {"a device included", "[client]\n!include /dev/zero\n",
         "option file /dev/zero is not a regular file (a FIFO, a device or a socket); passed over",
         true},
        {"a FIFO in a folder of includes", "[client]\n!includedir " + FDir.string() + "\n",
         "option file " + (FDir / "fifo.cnf").string() +
             " is not a regular file (a FIFO, a device or a socket); passed over",
         true},
        {"1 GiB included", "[client]\n!include " + large + "\n",
         "option file " + large + " is larger than 1 MiB; passed over", true},
        {"1 MiB and a byte included", "[client]\n!include " + justOver + "\n",
         "option file " + justOver + " is larger than 1 MiB; passed over", true},
        {"1 MiB included", "[client]\n!include " + full + "\n", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = write("sub/my.cnf", c.text);
        const platform::OptionFileKeys read = platform::readOptionFiles({file}, {"client"});
        EXPECT_EQ(read.passedOver, c.passedOver);
        EXPECT_FALSE(read.refused);
        if (c.problem.empty())
            EXPECT_EQ(read.keys, (Keys{{"user", "full"}}));
        else
            EXPECT_NE(std::find(read.problems.begin(), read.problems.end(), c.problem),
                      read.problems.end())
                << (read.problems.empty() ? "" : read.problems.front());
    }
    // The one file named with --defaults-file must be read whole.
    for (const std::string& required : {fifo, large}) {
        const platform::OptionFileKeys read =
            platform::readOptionFiles({required}, {"client"}, true);
        EXPECT_TRUE(read.requiredFileMissing) << required;
    }
}

// A file swapped for a FIFO and back while it is read: it is judged by what was opened,
// never by a look at the name before, so no read waits on the FIFO.
TEST_F(OptionFiles, FileSwappedForAFifoNeverHoldsTheRead) {
    const std::string file = write("swapped.cnf", "[client]\nuser=regular\n");
    const std::string regular = write("regular.cnf", "[client]\nuser=regular\n");
    const std::string fifo = (FDir / "swap.fifo").string();
    std::atomic<bool> done = false;
    std::thread swapper([&] {
        for (bool toFifo = true; !done; toFifo = !toFifo) {
            if (toFifo) {
                mkfifo(fifo.c_str(), 0600);
                std::rename(fifo.c_str(), file.c_str());
            } else {
                std::filesystem::copy_file(regular, regular + ".next",
                                           fs::copy_options::overwrite_existing);
                std::rename((regular + ".next").c_str(), file.c_str());
            }
        }
    });
    int readWhole = 0, passedOver = 0;
    for (int i = 0; i < 150; ++i) {
        const platform::OptionFileKeys read = platform::readOptionFiles({file}, {"client"});
        if (read.passedOver)
            ++passedOver;
        else if (read.keys == Keys{{"user", "regular"}})
            ++readWhole;
    }
    done = true;
    swapper.join();
    EXPECT_EQ(readWhole + passedOver, 150);
}

// A folder whose files include it again: the client reads on for hours, 3^10 files here.
// The reader stops at its bound and refuses, as what the rest asked for is not known.
TEST_F(OptionFiles, IncludesThatMultiplyAreRefusedAtTheirBound) {
    const fs::path folder = FDir / "conf.d";
    for (const char* name : {"a.cnf", "b.cnf", "c.cnf"})
        write("conf.d/" + std::string(name),
              "[client]\nuser=u\n!includedir " + folder.string() + "\n");
    const std::string file = write("my.cnf", "!includedir " + folder.string() + "\n");
    const platform::OptionFileKeys read = platform::readOptionFiles({file}, {"client"});
    EXPECT_TRUE(read.refused);
    ASSERT_FALSE(read.problems.empty());
    EXPECT_TRUE(read.problems.back().starts_with("the option files include more than 1000 files"))
        << read.problems.back();
}
