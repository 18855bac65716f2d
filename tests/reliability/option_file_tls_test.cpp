// The option files' TLS forms, each as the mariadb client reads it and as navlook-search
// does, against a server of our own with a self-signed certificate: a form that means a
// verified certificate lets no login reach it, and one that is not understood stops
// navlook-search before it connects at all.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/search_options.h"
#include "config/connection_settings.h"
#include "platform/option_files.h"
#include "tests/reliability/auth_server.h"
#include "tests/reliability/certificates.h"
#include "tests/support/program_run.h"

using namespace reliability;

namespace {

const std::string User = "option-file-user";
const std::string Password = "option-file-password";

// What the mariadb client makes of the file, as its --help shows the options it read.
enum class Client {
    refuses,    // an error: it would not connect at all
    verifies,   // ssl-verify-server-cert: the certificate and the name
    verifiesCa, // a CA file with TLS on: the certificate, whenever TLS is offered
    preferred,  // TLS when offered, nothing checked
    clear,      // no TLS
    notAsked,   // the file would hold the client (a FIFO) or cost it a gigabyte
};

struct Form {
    const char* text;             // after [client]; %ca%, %fifo%, %large% stand for those files
    std::optional<TTlsMode> mode; // none: bad usage
    Client client;
    std::vector<std::string> args = {};
};

const Form Forms[] = {
    {"ssl-verify-server-cert", TTlsMode::verifyIdentity, Client::verifies},
    {"ssl-verify-server-cert=1\v", TTlsMode::verifyIdentity, Client::verifies},
    {"enable-ssl-verify-server-cert", TTlsMode::verifyIdentity, Client::verifies},
    {"[client-server]\nssl-verify-server-cert", TTlsMode::verifyIdentity, Client::verifies},
    {"[Client-MariaDB]\nssl-verify-server-cert", TTlsMode::verifyIdentity, Client::verifies},
    {"SSL_Verify_Server_Cert = On", TTlsMode::verifyIdentity, Client::verifies},
    {"loose-ssl-verify-server-cert=TRUE", TTlsMode::verifyIdentity, Client::verifies},
    {"loose-enable_ssl_verify_server_cert", TTlsMode::verifyIdentity, Client::verifies},
    {"skip-ssl-verify-server-cert=0", TTlsMode::verifyIdentity, Client::verifies},
    {"ssl-verify-server-cert = \"1\"  \xa0", TTlsMode::verifyIdentity, Client::verifies},
    {"ssl-verify-server-cert\ndisable-ssl-verify-server-cert", TTlsMode::preferred,
     Client::preferred},
    {"ssl-verify-server-cert=0", TTlsMode::preferred, Client::preferred},
    {"ssl-verify-server-cert=off", TTlsMode::preferred, Client::preferred},
    {"enable-ssl-verify-server-cert=0", TTlsMode::preferred, Client::preferred},
    {"skip-ssl", TTlsMode::disabled, Client::clear},
    {"ssl=0\nssl-verify-server-cert", TTlsMode::verifyIdentity, Client::verifies},
    {"ssl-ca=%ca%", TTlsMode::verifyCa, Client::verifiesCa},
    {"skip-ssl\nssl-ca=%ca%", TTlsMode::verifyCa, Client::verifiesCa},
    {"ssl-ca=%ca%\nskip-ssl", TTlsMode::disabled, Client::clear},
    {"[navlook-search]\nssl-verify-server-cert", TTlsMode::verifyIdentity, Client::preferred},
    // The command line wins over the files.
    {"ssl-verify-server-cert", TTlsMode::preferred, Client::verifies, {"--tls", "preferred"}},
    // A file that the client would read but that is passed over may have asked for more.
    {"!include %fifo%", TTlsMode::verifyIdentity, Client::notAsked},
    {"!include %large%", TTlsMode::verifyIdentity, Client::notAsked},
    // What the client refuses, or reads in a way a person would not guess, or what
    // NAVLOOK does not apply: bad usage, before any connection.
    {"ssl-mode=VERIFY_IDENTITY", std::nullopt, Client::refuses},
    {"loose-ssl-mode=VERIFY_IDENTITY", std::nullopt, Client::preferred},
    {"ssl-verify-server-cert=yes", std::nullopt, Client::preferred},
    {"ssl-verify=1", std::nullopt, Client::verifies},
    {"ss=1", std::nullopt, Client::refuses},
    {"x.ssl-verify-server-cert", std::nullopt, Client::verifies},
    {"skip-enable-ssl-verify-server-cert", std::nullopt, Client::verifies},
    {"enable-ssl-verify-server-cert=off", std::nullopt, Client::verifies},
    {"ssl-capath=/etc/ssl/certs", std::nullopt, Client::verifiesCa},
    {"ssl-cipher=AES128-SHA", std::nullopt, Client::preferred},
    {"tls-version=TLSv1.3", std::nullopt, Client::preferred},
    {"tl=TLSv1.3", std::nullopt, Client::preferred},
    {"ssl-crl=/nonexistent/crl.pem", std::nullopt, Client::preferred},
    {"ssl-ca", std::nullopt, Client::refuses},
    {"ssl-ca=", std::nullopt, Client::verifiesCa},
    {"skip-ssl-ca", std::nullopt, Client::verifiesCa},
    {"ssl-verify-server-cert\nssl-mode=DISABLED", std::nullopt, Client::refuses},
};

const char* clientName(Client client) {
    switch (client) {
    case Client::refuses:
        return "the client refuses it";
    case Client::verifies:
        return "the client verifies";
    case Client::verifiesCa:
        return "the client verifies the CA";
    case Client::preferred:
        return "the client prefers TLS";
    case Client::clear:
        return "the client goes in clear";
    case Client::notAsked:
        return "the client not asked";
    }
    return "";
}

bool verifies(TTlsMode mode) {
    return mode == TTlsMode::verifyCa || mode == TTlsMode::verifyIdentity;
}

std::string capture(const std::string& command, int& status) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    char buffer[4096];
    for (std::size_t n; pipe != nullptr && (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        out.append(buffer, n);
    status = pipe != nullptr ? pclose(pipe) : -1;
    return out;
}

// The client's reading, from the options that its --help lists after reading the file.
// --help ends the client before an error in the options can, so an error shows only as
// a line on standard error that is no warning.
Client clientReading(const std::string& file) {
    int status = 0;
    const std::string client = "mariadb --defaults-file='" + file + "' --help";
    const std::string errors =
        capture(client + " 2>&1 >/dev/null | grep -v -e '^Warning: ' -e '^Info: '", status);
    if (!errors.empty()) return Client::refuses;
    const std::string out = "\n" + capture(client + " 2>/dev/null", status);
    const auto value = [&out](const std::string& name) {
        const std::size_t at = out.find("\n" + name + " ");
        if (at == std::string::npos) return std::string();
        const std::size_t start = out.find_first_not_of(' ', at + name.size() + 1);
        return out.substr(start, out.find('\n', start) - start);
    };
    if (value("ssl-verify-server-cert") == "TRUE") return Client::verifies;
    if (value("ssl") != "TRUE") return Client::clear;
    const std::string unset = "(No default value)";
    if (value("ssl-ca") != unset || value("ssl-capath") != unset) return Client::verifiesCa;
    return Client::preferred;
}

class OptionFileTls : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // The server's TLS writes to a client that has gone once it has seen the
        // certificate: that is an error of the write, not the end of the test.
        signal(SIGPIPE, SIG_IGN);
        home = testsupport::makeTempFolder("navlook-option-file-tls");
        certificates = std::make_unique<Certificates>(home + "/certificates");
        certificates->makeCa("self-signed");
        certificates->makeCa("our-ca");
        AuthServerSetup setup;
        setup.behaviour = AuthBehaviour::nativeLogin;
        setup.certificate = certificates->file("self-signed.pem");
        setup.certificateKey = certificates->file("self-signed.key");
        setup.password = Password;
        server = std::make_unique<AuthServer>(setup);
        ASSERT_EQ(mkfifo(certificates->file("fifo.cnf").c_str(), 0600), 0);
        std::ofstream(certificates->file("large.cnf")) << "[client]\n";
        ASSERT_EQ(truncate(certificates->file("large.cnf").c_str(), 1L << 30), 0);
    }
    static void TearDownTestSuite() {
        server.reset();
        certificates.reset();
        testsupport::removeFolder(home);
    }

    static std::string fileText(const Form& form) {
        std::string text = std::string("[client]\n") + form.text + "\n";
        for (const char* name : {"ca", "fifo", "large"}) {
            const std::string mark = std::string("%") + name + "%";
            const std::string file =
                certificates->file(std::string(name) + (name[0] == 'c' ? "" : ".cnf"));
            for (std::size_t at; (at = text.find(mark)) != std::string::npos;)
                text.replace(at, mark.size(),
                             name[0] == 'c' ? certificates->file("our-ca.pem") : file);
        }
        return text;
    }

    static inline std::unique_ptr<Certificates> certificates;
    static inline std::unique_ptr<AuthServer> server;
    static inline std::string home;
};

TEST_F(OptionFileTls, EachFormGivesItsModeAndNoLoginReachesAServerThatItMustVerify) {
    const std::string file = home + "/my.cnf";
    for (const Form& form : Forms) {
        SCOPED_TRACE(form.text);
        std::ofstream(file, std::ios::trunc) << fileText(form);
        chmod(file.c_str(), 0600);
        if (form.client != Client::notAsked) {
            EXPECT_EQ(clientName(clientReading(file)), std::string(clientName(form.client)));
        }

        // The mode at the option files' level, as navlook-search settles it.
        const platform::OptionFileKeys read =
            platform::readOptionFiles({file}, OptionFileGroups, true, isTlsOptionFileKey);
        TConnectionChoice choice;
        std::vector<std::string> problems;
        applyOptionFileKeys(read, choice, problems);
        settleConnectionChoice(choice);
        if (form.args.empty()) {
            if (form.mode) {
                EXPECT_EQ(choice.options.unusable, "");
                EXPECT_EQ(tlsModeName(choice.options.tls), std::string(tlsModeName(*form.mode)));
            } else {
                EXPECT_NE(choice.options.unusable, "");
            }
        }
        // Never weaker than the client, where the client reads the file at all.
        if (form.client == Client::refuses) {
            EXPECT_FALSE(form.mode);
        }
        if (form.mode && (form.client == Client::verifies || form.client == Client::verifiesCa) &&
            form.args.empty()) {
            EXPECT_TRUE(verifies(*form.mode));
        }

        testsupport::RunSetup setup;
        setup.args = {"--defaults-file=" + file,
                      "-h",
                      "127.0.0.1",
                      "-P",
                      std::to_string(server->port()),
                      "-u",
                      User,
                      "--password-stdin",
                      "--rows",
                      "0"};
        setup.args.insert(setup.args.end(), form.args.begin(), form.args.end());
        setup.input = Password + "\n";
        setup.deadlineSeconds = 60;
        const testsupport::RunResult r = testsupport::runProgram("navlook-search", setup, home);
        const AuthServer::Record record = server->take();
        EXPECT_TRUE(r.exited && !r.killed);
        const bool loggedIn = record.received.find(User) != std::string::npos;
        if (!form.mode) {
            EXPECT_EQ(r.status, 2) << r.err;
            EXPECT_EQ(record.connections, 0);
            // The file, its line and the key, before anything else happens.
            EXPECT_NE(r.err.find("option file " + file + " line "), std::string::npos) << r.err;
            EXPECT_NE(r.err.find("is not understood"), std::string::npos) << r.err;
        } else if (verifies(*form.mode)) {
            EXPECT_EQ(r.status, 1) << r.err;
            EXPECT_EQ(record.connections, 1);
            EXPECT_FALSE(loggedIn) << "the login reached a server whose certificate is its own";
        } else {
            EXPECT_TRUE(loggedIn) << r.err;
        }
        EXPECT_EQ(record.received.find(Password), std::string::npos);
    }
}

} // namespace
