// The encryption modes against a private server with certificates from a throwaway CA of
// the test's own: which set-up each mode connects to, and whether the session that
// connected is encrypted as the server itself reports it.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "config/connection_settings.h"
#include "db/mysql.h"
#include "db/mysqlclass.h"
#include "tests/reliability/auth_server.h"
#include "tests/reliability/certificates.h"
#include "tests/reliability/private_server.h"
#include "tests/support/test_server.h"

using namespace reliability;

namespace {

const std::string CertDir = privateServersFolder() + "/tls-certificates";

// Made before the server starts, gone after it stops.
std::unique_ptr<Certificates> certificates;

std::string file(const std::string& name) {
    return CertDir + "/" + name;
}

// What the server is serving, in the order the table visits them: all but the last are
// reached from the first start with FLUSH SSL and a global variable.
enum class ServerSetup { requireSecureTransport, ourCa, anotherCa, anotherName, tlsOff };

const char* setupName(ServerSetup setup) {
    switch (setup) {
    case ServerSetup::requireSecureTransport:
        return "require_secure_transport=ON";
    case ServerSetup::ourCa:
        return "a certificate from our CA for 127.0.0.1";
    case ServerSetup::anotherCa:
        return "a certificate from another CA";
    case ServerSetup::anotherName:
        return "a certificate from our CA for another name";
    case ServerSetup::tlsOff:
        return "TLS off on the server";
    }
    return "";
}

// The server's options with TLS: the files that FLUSH SSL reads again.
// The CA lets it check the certificates that clients show.
const std::string TlsServerOptions = "--ssl-cert=" + file("server.pem") +
                                     " --ssl-key=" + file("server.key") +
                                     " --ssl-ca=" + file("our-ca.pem");

enum Outcome { fails, clear, encrypted };

struct Session {
    bool connected = false;
    std::string cipher;
    std::vector<std::string> diagnostics; // "number text" for each one told
};

class TlsModes : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        certificates = std::make_unique<Certificates>(CertDir);
        certificates->makeCa("our-ca");
        certificates->makeCa("another-ca");
        certificates->makeCertificate("ours", "our-ca", "IP:127.0.0.1,DNS:localhost");
        certificates->makeCertificate("from-another-ca", "another-ca",
                                      "IP:127.0.0.1,DNS:localhost");
        certificates->makeCertificate("another-name", "our-ca", "DNS:db.elsewhere.test");
        certificates->makeCertificate("client", "our-ca", "DNS:navlook-client.test");
        serve("ours");
        server = std::make_unique<PrivateServer>("tls", TlsServerOptions);
        serving = ServerSetup::ourCa;
    }
    static void TearDownTestSuite() {
        mysql::FreeClientLibrary();
        server.reset();
        certificates.reset();
    }
    void SetUp() override { mysql::LoadClientLibrary(testsupport::defaultClientLibrary()); }

    static void serve(const std::string& certificate) {
        sh("cp " + file(certificate + ".pem") + " " + file("server.pem"));
        sh("cp " + file(certificate + ".key") + " " + file("server.key"));
    }

    static void reconfigure(ServerSetup setup) {
        if (setup == serving) return;
        if (setup == ServerSetup::tlsOff) {
            server->restart("");
        } else {
            if (serving == ServerSetup::tlsOff) server->restart(TlsServerOptions);
            serve(setup == ServerSetup::anotherCa     ? "from-another-ca"
                  : setup == ServerSetup::anotherName ? "another-name"
                                                      : "ours");
            const bool secureOnly = setup == ServerSetup::requireSecureTransport;
            server->sql("FLUSH SSL; SET GLOBAL require_secure_transport = " +
                        std::string(secureOnly ? "ON" : "OFF") + ";");
        }
        serving = setup;
    }

    static TConnectionOptions options(TTlsMode mode, const std::string& ca = file("our-ca.pem")) {
        TConnectionOptions options;
        options.port = server->port();
        options.socket = server->socket();
        options.tls = mode;
        options.tlsCa = ca;
        return options;
    }

    static Session connect(const std::string& host, TConnectionOptions options) {
        Session result;
        TMySQLClass session(
            host, "orv", "navlook-test", "ie", options,
            [&result](std::string_view, unsigned int number, std::string_view text) {
                result.diagnostics.push_back(std::to_string(number) + " " + std::string(text));
            });
        result.connected = session.Connected();
        if (result.connected && session.Query("show session status like 'Ssl_cipher'") == 1)
            result.cipher = session.FieldByIndex(1);
        return result;
    }

    static bool toldAbout(const Session& session, const std::string& text) {
        for (const std::string& told : session.diagnostics)
            if (told.find(text) != std::string::npos) return true;
        return false;
    }

    static void expect(const Session& session, Outcome outcome) {
        EXPECT_EQ(session.connected, outcome != fails);
        if (outcome == encrypted) {
            EXPECT_NE(session.cipher, "");
        } else if (outcome == clear) {
            EXPECT_EQ(session.cipher, "");
        }
    }

    static inline std::unique_ptr<PrivateServer> server;
    static inline ServerSetup serving = ServerSetup::ourCa;
};

constexpr std::array<TTlsMode, 5> Modes = {TTlsMode::disabled, TTlsMode::preferred,
                                           TTlsMode::required, TTlsMode::verifyCa,
                                           TTlsMode::verifyIdentity};

// Connecting to 127.0.0.1 with our CA as tls_ca.
struct SetupRow {
    ServerSetup setup;
    std::array<Outcome, 5> byMode; // disabled, preferred, required, verify-ca, verify-identity
};

const SetupRow Table[] = {
    // The server refuses the login without TLS.
    {ServerSetup::requireSecureTransport, {fails, encrypted, encrypted, encrypted, encrypted}},
    {ServerSetup::ourCa, {clear, encrypted, encrypted, encrypted, encrypted}},
    {ServerSetup::anotherCa, {clear, encrypted, encrypted, fails, fails}},
    {ServerSetup::anotherName, {clear, encrypted, encrypted, encrypted, fails}},
    {ServerSetup::tlsOff, {clear, clear, fails, fails, fails}},
};

// Before the table, whose last set-up needs a restart without TLS.
TEST_F(TlsModes, VerifyingWithoutCaFileTrustsOnlyTheSystemStore) {
    reconfigure(ServerSetup::ourCa);
    for (TTlsMode mode : {TTlsMode::verifyCa, TTlsMode::verifyIdentity}) {
        SCOPED_TRACE(tlsModeName(mode));
        expect(connect("127.0.0.1", options(mode, "")), fails);
    }
}

// The library reads the CA file with no wait of its own: a FIFO (or any file that is no
// regular file) in its place fails at once instead of holding the search for ever.
TEST_F(TlsModes, CaFileThatIsNoRegularFileFailsAtOnce) {
    reconfigure(ServerSetup::ourCa);
    const std::string fifo = file("ca.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (TTlsMode mode : {TTlsMode::verifyCa, TTlsMode::verifyIdentity}) {
        SCOPED_TRACE(tlsModeName(mode));
        const Session session = connect("127.0.0.1", options(mode, fifo));
        expect(session, fails);
        EXPECT_TRUE(toldAbout(session, "cannot be read (not a regular file)"));
    }
    std::remove(fifo.c_str());
}

// Without mysql_options nothing can ask the library for TLS: the modes that demand it
// fail before connecting, with the reason told, and the others go on in clear text.
TEST_F(TlsModes, LibraryWithoutMysqlOptions) {
    reconfigure(ServerSetup::ourCa);
    mysql::mysql_options = nullptr;
    const std::array<Outcome, 5> byMode = {clear, clear, fails, fails, fails};
    for (std::size_t i = 0; i < Modes.size(); ++i) {
        SCOPED_TRACE(tlsModeName(Modes[i]));
        const Session session = connect("127.0.0.1", options(Modes[i]));
        expect(session, byMode[i]);
        if (byMode[i] == fails)
            EXPECT_TRUE(toldAbout(session, "cannot be asked for tls="))
                << session.diagnostics.size();
        else
            EXPECT_EQ(session.diagnostics, std::vector<std::string>{});
    }
    // The local socket needs no TLS, so it needs no options either.
    expect(connect("localhost", options(TTlsMode::verifyIdentity)), clear);
}

// An account that requires a client certificate: refused without one, reached with ours,
// from the session's options and from navlook-search's.
TEST_F(TlsModes, ClientCertificateForAnAccountThatRequiresOne) {
    reconfigure(ServerSetup::ourCa);
    server->sql("DROP USER IF EXISTS 'navlook_x509'@'%';"
                "CREATE USER 'navlook_x509'@'%' IDENTIFIED BY 'x509-pass' REQUIRE X509;"
                "GRANT SELECT ON ie.ielog TO 'navlook_x509'@'%';");
    auto connects = [](const TConnectionOptions& options) {
        std::vector<std::string> told;
        TMySQLClass session("127.0.0.1", "navlook_x509", "x509-pass", "ie", options,
                            [&told](std::string_view, unsigned int number, std::string_view text) {
                                told.push_back(std::to_string(number) + " " + std::string(text));
                            });
        const bool connected = session.Connected() && session.Query("select * from ielog") >= 0;
        EXPECT_EQ(told.empty(), connected) << (told.empty() ? "" : told.front());
        return connected;
    };
    TConnectionOptions withCertificate = options(TTlsMode::verifyCa);
    EXPECT_FALSE(connects(withCertificate));
    withCertificate.tlsCert = file("client.pem");
    withCertificate.tlsKey = file("client.key");
    EXPECT_TRUE(connects(withCertificate));
    // A CA alone asks for verify-ca; the certificate rides along in preferred too.
    TConnectionOptions preferred = withCertificate;
    preferred.tls = TTlsMode::preferred;
    EXPECT_TRUE(connects(preferred));

    const std::string command =
        "echo x509-pass | env -u DBUS_SESSION_BUS_ADDRESS HOME=/nonexistent "
        "XDG_CONFIG_HOME=/nonexistent '" +
        std::string(std::getenv("NAVLOOK_BIN_DIR")) +
        "/navlook-search' --no-defaults -h 127.0.0.1 -P " + std::to_string(server->port()) +
        " -u navlook_x509 --password-stdin --rows 0 --tls-ca " + file("our-ca.pem") + " ";
    auto search = [](const std::string& line) {
        std::string output;
        FILE* pipe = popen((line + " 2>/dev/null").c_str(), "r");
        char buffer[512];
        std::size_t n;
        while (pipe != nullptr && (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            output.append(buffer, n);
        if (pipe != nullptr) pclose(pipe);
        return output;
    };
    EXPECT_EQ(search(command), "连接失败\n查询结果：-1 条\n");
    EXPECT_EQ(
        search(command + "--tls-cert " + file("client.pem") + " --tls-key " + file("client.key")),
        "连接成功\n查询结果：8 条\n");
    server->sql("DROP USER 'navlook_x509'@'%';");
}

// navlook-search takes the mode and the CA from the settings file, and its options win.
TEST_F(TlsModes, NavlookSearchFromSettingsAndOptions) {
    reconfigure(ServerSetup::anotherName);
    const std::string home = CertDir + "/home";
    sh("mkdir -p '" + home + "/navlook'");
    std::ofstream(home + "/navlook/navlook.conf")
        << "[connection]\ntls=verify-identity\ntls_ca=" << file("our-ca.pem") << "\n";
    std::ofstream(home + "/password") << "navlook-test\n";
    auto search = [&](const std::string& more) {
        const std::string command =
            "env -u DBUS_SESSION_BUS_ADDRESS HOME='" + home + "' XDG_CONFIG_HOME='" + home + "' '" +
            std::getenv("NAVLOOK_BIN_DIR") + "/navlook-search' --host 127.0.0.1 --port " +
            std::to_string(server->port()) + " --user orv --password-stdin --rows 0 " + more +
            " < '" + home + "/password' 2>/dev/null";
        std::string output;
        FILE* pipe = popen(command.c_str(), "r");
        char buffer[512];
        std::size_t n;
        while (pipe != nullptr && (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            output.append(buffer, n);
        if (pipe != nullptr) pclose(pipe);
        return output;
    };
    EXPECT_EQ(search(""), "连接失败\n查询结果：-1 条\n");
    EXPECT_EQ(search("--tls verify-ca"), "连接成功\n查询结果：8 条\n");
}

TEST_F(TlsModes, EachModeAgainstEachServerSetup) {
    for (const SetupRow& row : Table) {
        SCOPED_TRACE(setupName(row.setup));
        reconfigure(row.setup);
        for (std::size_t i = 0; i < Modes.size(); ++i) {
            SCOPED_TRACE(tlsModeName(Modes[i]));
            expect(connect("127.0.0.1", options(Modes[i])), row.byMode[i]);
            // The local socket is not encrypted and every mode takes it as it is, even
            // with a CA that the server's certificate does not come from.
            expect(connect("localhost", options(Modes[i], file("another-ca.pem"))), clear);
        }
    }
}

// The library itself refuses a server without TLS before the login here, and says why.
TEST_F(TlsModes, ServerWithoutTlsIsRefusedBeforeTheLoginAndTold) {
    reconfigure(ServerSetup::tlsOff);
    for (TTlsMode mode : {TTlsMode::required, TTlsMode::verifyCa, TTlsMode::verifyIdentity}) {
        SCOPED_TRACE(tlsModeName(mode));
        const Session session = connect("127.0.0.1", options(mode));
        EXPECT_FALSE(session.connected);
        EXPECT_TRUE(toldAbout(session, "2026 TLS/SSL error: SSL is required, but the server does "
                                       "not support it"));
    }
}

// A proxy that hides the server's TLS from the client and relays its login. The modes
// that demand TLS send it nothing after the greeting, so it never logs in as the user;
// the others go on in clear text, and the password itself never reaches it.
TEST_F(TlsModes, ProxyHidingTheServersTlsGetsNoLoginFromModesThatDemandTls) {
    reconfigure(ServerSetup::ourCa);
    TlsStrippingProxy proxy(server->port());
    const std::array<Outcome, 5> byMode = {clear, clear, fails, fails, fails};
    for (std::size_t i = 0; i < Modes.size(); ++i) {
        SCOPED_TRACE(tlsModeName(Modes[i]));
        TConnectionOptions through = options(Modes[i]);
        through.port = proxy.port();
        expect(connect("127.0.0.1", through), byMode[i]);
        const std::string sent = proxy.take();
        EXPECT_EQ(sent.find("navlook-test"), std::string::npos);
        if (byMode[i] == fails)
            EXPECT_EQ(sent, "");
        else
            EXPECT_NE(sent.find("orv"), std::string::npos) << "the login was not relayed";
    }
}

// A typing error in the file must not leave the window connecting without the check
// that was meant; it shows no problems, so the strictest mode stands in.
TEST(TlsSetting, UnreadableModeStandsForTheStrictest) {
    for (const char* text : {"verify_identity", "VERIFY-CA", "on", "", "verify-identit\xe9",
                             "required\xc2\xa0", "disabled "}) {
        platform::ConnectionSettings settings;
        settings.keys = {{"tls", text}};
        std::vector<std::string> problems;
        EXPECT_EQ(connectionChoiceFromSettings(settings, problems).options.tls,
                  TTlsMode::verifyIdentity)
            << text;
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_NE(problems[0].find("using verify-identity"), std::string::npos) << problems[0];
    }
}

// A key about encryption that the window does not know may have asked for more than the
// mode without it: the window's search does not connect, and says why, rather than go
// weaker. So under a group that looks like [connection].
TEST(TlsSetting, UnknownTlsKeyStopsTheWindowsSearch) {
    struct Case {
        std::map<std::string, std::string, std::less<>> keys;
        std::vector<std::pair<std::string, std::string>> otherGroupKeys;
        std::string problem;
    };
    const std::vector<Case> cases = {
        {{{"TLS", "verify-identity"}}, {}, "setting TLS is not understood"},
        {{{"tls-ca", "/ca.pem"}}, {}, "setting tls-ca is not understood"},
        {{{"ssl-mode", "VERIFY_IDENTITY"}}, {}, "setting ssl-mode is not understood"},
        {{},
         {{"Connection", "tls"}},
         "setting tls of the group [Connection] is not understood (the settings are those of "
         "[connection])"},
    };
    for (const Case& c : cases) {
        platform::ConnectionSettings settings;
        settings.keys = c.keys;
        settings.otherGroupKeys = c.otherGroupKeys;
        std::vector<std::string> problems;
        const TConnectionChoice choice = connectionChoiceFromSettings(settings, problems);
        EXPECT_EQ(choice.options.unusable, c.problem + "; no search connects with it");
    }
    platform::ConnectionSettings other;
    other.keys = {{"Host", "elsewhere"}};
    other.otherGroupKeys = {{"Connection", "host"}};
    std::vector<std::string> problems;
    EXPECT_EQ(connectionChoiceFromSettings(other, problems).options.unusable, "");
}

} // namespace
