// The server's certificate remembered under tls=preferred: navlook-search against a real
// server that is started again with another self-signed certificate, and without TLS, from
// the first contact to --forget-server, and with a file of remembered servers that cannot
// be trusted. A refused search must not send the server a login: its general log shows
// every login that reached it.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "db/mysql.h"
#include "db/mysqlclass.h"
#include "tests/reliability/auth_server.h"
#include "tests/reliability/certificates.h"
#include "tests/reliability/private_server.h"
#include "tests/support/program_run.h"
#include "tests/support/test_server.h"

using namespace reliability;

namespace {

const std::string CertDir = privateServersFolder() + "/known-servers-certificates";

enum class Serving { certificateA, certificateB, noTls };

// What the test does to the file of remembered servers before the search.
enum class FileChange {
    none,
    forget,        // navlook-search --forget-server 127.0.0.1:PORT
    groupReadable, // mode 644
    unreadable,    // mode 000
    folder,        // a folder in the file's place
};

struct Step {
    const char* what;
    Serving serving;
    FileChange change;
    bool connects;
    const char* told;   // a part of standard error; the fingerprint and the port fill in %A, %B, %P
    Serving remembered; // the file's entry for the server afterwards
};

const Step Steps[] = {
    {"the first contact", Serving::certificateA, FileChange::none, true, "", Serving::certificateA},
    {"the same certificate again", Serving::certificateA, FileChange::none, true, "",
     Serving::certificateA},
    {"a changed certificate", Serving::certificateB, FileChange::none, false,
     "the server at 127.0.0.1:%P shows the certificate SHA256:%B, not the one remembered",
     Serving::certificateA},
    {"the changed certificate, how to accept it", Serving::certificateB, FileChange::none, false,
     "navlook-search --forget-server 127.0.0.1:%P forgets the old one", Serving::certificateA},
    {"TLS gone", Serving::noTls, FileChange::none, false,
     "the server at 127.0.0.1:%P offers no TLS now, but it offered TLS before, with the "
     "certificate SHA256:%A",
     Serving::certificateA},
    {"--forget-server, then a first contact again", Serving::certificateB, FileChange::forget, true,
     "", Serving::certificateB},
    {"a file of mode 644", Serving::certificateB, FileChange::groupReadable, false,
     "known_servers has mode 0644, not 600", Serving::certificateB},
    {"a file of mode 000", Serving::certificateB, FileChange::unreadable, false,
     "known_servers has mode 0000, not 600", Serving::certificateB},
    {"a folder in the file's place", Serving::certificateB, FileChange::folder, false,
     "known_servers is not a regular file", Serving::certificateB},
};

std::string fingerprintOf(const std::string& certificate) {
    FILE* pipe =
        popen(("openssl x509 -noout -fingerprint -sha256 -in '" + certificate + "'").c_str(), "r");
    std::string output;
    char buffer[256];
    std::size_t n = 0;
    while (pipe != nullptr && (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, n);
    if (pipe != nullptr) pclose(pipe);
    const std::size_t equals = output.find('=');
    if (equals == std::string::npos) return "";
    std::string fingerprint = output.substr(equals + 1);
    while (!fingerprint.empty() && fingerprint.back() == '\n')
        fingerprint.pop_back();
    return fingerprint;
}

std::string replaced(std::string text, const std::string& what, const std::string& with) {
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at))
        text.replace(at, what.size(), with), at += with.size();
    return text;
}

std::string readWhole(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class KnownServers : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        certificates = std::make_unique<Certificates>(CertDir);
        // Self-signed, as a LAN server's would be: no CA vouches for either.
        certificates->makeCa("server-a");
        certificates->makeCa("server-b");
        home = testsupport::makeTempFolder("navlook-known-servers");
        // Any port but the suite's, then that one at every start again: the file names the
        // server by its port.
        setenv("TESTDB_PORT", "any", 1);
        server = std::make_unique<PrivateServer>("known-servers", options(Serving::certificateA));
        setenv("TESTDB_PORT", std::to_string(server->port()).c_str(), 1);
    }
    static void TearDownTestSuite() {
        server.reset();
        unsetenv("TESTDB_PORT");
        certificates.reset();
        testsupport::removeFolder(home);
    }

    // Every login that reaches the server is in its general log, a failed one too.
    static std::string options(Serving serving) {
        std::string options = "--general-log=1 --log-output=TABLE";
        if (serving == Serving::noTls) return options;
        const std::string name = serving == Serving::certificateA ? "server-a" : "server-b";
        return options + " --ssl-cert=" + certificates->file(name + ".pem") +
               " --ssl-key=" + certificates->file(name + ".key");
    }
    static void serve(Serving wanted) {
        if (wanted == serving) return;
        server->restart(options(wanted));
        serving = wanted;
    }
    static long logins() {
        return std::stol(server->sql("SELECT COUNT(*) FROM mysql.general_log WHERE command_type = "
                                     "'Connect' AND argument LIKE '%orv%';"));
    }

    static testsupport::RunResult run(const std::vector<std::string>& args) {
        testsupport::RunSetup setup;
        setup.args = args;
        setup.input = "navlook-test\n";
        return testsupport::runProgram("navlook-search", setup, home);
    }
    static testsupport::RunResult search() {
        return run({"--no-defaults", "--host", "127.0.0.1", "--port", port(), "--user", "orv",
                    "--password-stdin", "--rows", "0"});
    }
    static std::string port() { return std::to_string(server->port()); }
    static std::string file() { return home + "/.local/state/navlook/known_servers"; }
    static std::string fingerprint(Serving serving) {
        return fingerprintOf(
            certificates->file(serving == Serving::certificateA ? "server-a.pem" : "server-b.pem"));
    }

    static void change(FileChange how) {
        switch (how) {
        case FileChange::none:
            return;
        case FileChange::forget: {
            const testsupport::RunResult forgot = run({"--forget-server", "127.0.0.1:" + port()});
            EXPECT_EQ(forgot.status, 0) << forgot.err;
            EXPECT_EQ(forgot.out, "navlook-search: forgot the certificate remembered for "
                                  "127.0.0.1:" +
                                      port() + " in " + file() + "\n");
            EXPECT_EQ(readWhole(file()).find("127.0.0.1:"), std::string::npos);
            return;
        }
        case FileChange::groupReadable:
            chmod(file().c_str(), 0644);
            return;
        case FileChange::unreadable:
            chmod(file().c_str(), 0000);
            return;
        case FileChange::folder:
            std::rename(file().c_str(), (file() + ".kept").c_str());
            mkdir(file().c_str(), 0700);
            return;
        }
    }
    // The file as it was before the change, for the next step.
    static void undo(FileChange how) {
        if (how == FileChange::groupReadable || how == FileChange::unreadable)
            chmod(file().c_str(), 0600);
        if (how == FileChange::folder) {
            rmdir(file().c_str());
            std::rename((file() + ".kept").c_str(), file().c_str());
        }
    }

    static inline std::unique_ptr<Certificates> certificates;
    static inline std::unique_ptr<PrivateServer> server;
    static inline Serving serving = Serving::certificateA;
    static inline std::string home;
};

TEST_F(KnownServers, EachContactAgainstTheRememberedCertificate) {
    ASSERT_FALSE(fingerprint(Serving::certificateA).empty());
    ASSERT_NE(fingerprint(Serving::certificateA), fingerprint(Serving::certificateB));
    for (const Step& step : Steps) {
        SCOPED_TRACE(step.what);
        serve(step.serving);
        change(step.change);
        const long loginsBefore = logins();
        const testsupport::RunResult result = search();
        EXPECT_EQ(result.status, step.connects ? 0 : 1) << result.err;
        EXPECT_EQ(result.out,
                  step.connects ? "连接成功\n查询结果：8 条\n" : "连接失败\n查询结果：-1 条\n");
        // A refused search sent no login at all, not even one that failed.
        EXPECT_EQ(logins() - loginsBefore, step.connects ? 1 : 0);
        const std::string told =
            replaced(replaced(replaced(step.told, "%A", fingerprint(Serving::certificateA)), "%B",
                              fingerprint(Serving::certificateB)),
                     "%P", port());
        EXPECT_NE(result.err.find(told), std::string::npos) << result.err;
        undo(step.change);

        struct stat info {};
        ASSERT_EQ(stat(file().c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0600u);
        const std::string remembered =
            "127.0.0.1:" + port() + " SHA256:" + fingerprint(step.remembered) + "\n";
        EXPECT_NE(readWhole(file()).find(remembered), std::string::npos) << readWhole(file());
    }
    struct stat folder {};
    ASSERT_EQ(stat((home + "/.local/state/navlook").c_str(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 07777, 0700u);
}

// Forgetting a server that was never remembered changes nothing and says so, naming it as
// the file does; a text that names no server is bad usage.
TEST_F(KnownServers, ForgetServerOfNoEntryOrNoServer) {
    const struct {
        const char* given;
        const char* named;
    } Forms[] = {{"db.example.test:3307", "db.example.test:3307"},
                 {"DB.Example.TEST", "db.example.test:3306"},
                 {"::1", "[::1]:3306"},
                 {"[::1]:3307", "[::1]:3307"}};
    for (const auto& form : Forms) {
        SCOPED_TRACE(form.given);
        const testsupport::RunResult none = run({"--forget-server", form.given});
        EXPECT_EQ(none.status, 0) << none.err;
        EXPECT_NE(
            none.out.find(std::string("no certificate was remembered for ") + form.named + " in "),
            std::string::npos)
            << none.out;
    }
    for (const char* text : {"", "db:", "db:0", "db:port", "[::1", "[::1]3306", "a b"}) {
        SCOPED_TRACE(text);
        const testsupport::RunResult bad = run({"--forget-server", text});
        EXPECT_EQ(bad.status, 2);
        EXPECT_NE(bad.err.find("option --forget-server takes"), std::string::npos) << bad.err;
    }
}

// A server put in the first one's place between the look at its certificate and the
// login (a fake of our own, which changes its certificate as the second connection comes):
// the client library checks the certificate that was looked at, and sends no login there.
TEST_F(KnownServers, ServerSwappedAfterTheLookGetsNoLogin) {
    for (const bool swapped : {false, true}) {
        SCOPED_TRACE(swapped ? "swapped" : "the same server");
        const std::string served = certificates->file("served");
        sh("cp " + certificates->file("server-a.pem") + " " + served + ".pem && cp " +
           certificates->file("server-a.key") + " " + served + ".key");
        std::atomic<int> connections = 0;
        AuthServerSetup setup;
        setup.certificate = served + ".pem";
        setup.certificateKey = served + ".key";
        setup.password = "navlook-test";
        setup.onConnect = [&] {
            if (++connections == 2 && swapped)
                sh("cp " + certificates->file("server-b.pem") + " " + served + ".pem && cp " +
                   certificates->file("server-b.key") + " " + served + ".key");
        };
        AuthServer fake(setup);
        TConnectionOptions options;
        options.port = fake.port();
        options.knownServers = home + "/swap-" + std::to_string(swapped) + "/known_servers";
        std::vector<std::string> told;
        mysql::LoadClientLibrary(testsupport::defaultClientLibrary());
        {
            TMySQLClass session(
                "127.0.0.1", "navlook-swap-user", "navlook-test", "ie", options,
                [&told](std::string_view step, unsigned int number, std::string_view text) {
                    told.push_back(sessionDiagnosticText(step, number, text));
                });
            EXPECT_EQ(session.Connected(), !swapped);
        }
        mysql::FreeClientLibrary();
        const AuthServer::Record record = fake.take();
        EXPECT_EQ(record.connections, 2);
        EXPECT_EQ(record.received.find("navlook-swap-user") == std::string::npos, swapped);
        EXPECT_EQ(told.size(), swapped ? 1u : 0u);
        if (swapped && !told.empty()) {
            EXPECT_NE(told[0].find("connect: 2026"), std::string::npos) << told[0];
        }
        // The first look remembered what it saw.
        EXPECT_NE(readWhole(options.knownServers).find(fingerprint(Serving::certificateA)),
                  std::string::npos);
    }
}

} // namespace
