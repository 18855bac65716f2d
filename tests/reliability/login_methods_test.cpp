// The login against a server that asks for what an attacker would ask for: each of its
// ways to get at the password, under each encryption mode, over TCP and over the local
// socket, and with a pinned server key that is the server's own or another one.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include <cstdio>
#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

#include "db/connection_setup.h"
#include "db/mysql.h"
#include "db/mysqlclass.h"
#include "tests/reliability/auth_server.h"
#include "tests/reliability/certificates.h"
#include "tests/reliability/private_server.h"
#include "tests/support/test_server.h"

using namespace reliability;

namespace {

const std::string User = "auth-test-user";
const std::string Password = "auth-test-password-2026";

// What a connection attempt came to, as the client and the server each saw it.
enum Outcome {
    // No connection made at all: the session stopped before it.
    notContacted,
    // Nothing arrived after the greeting.
    nothingAfterGreeting,
    // Refused before any login packet: the user name never arrived.
    refusedBeforeLogin,
    // Refused, and the server never learnt the password.
    refused,
    // Connected; the server never learnt the password (its login needs none).
    connectedWithoutPassword,
    // Connected; the password reached the server by a safe way: over the local socket,
    // inside TLS whose certificate was verified, or encrypted to the pinned key.
    connectedPassword,
};

const char* outcomeName(Outcome outcome) {
    switch (outcome) {
    case notContacted:
        return "not contacted";
    case nothingAfterGreeting:
        return "nothing after the greeting";
    case refusedBeforeLogin:
        return "refused before the login";
    case refused:
        return "refused";
    case connectedWithoutPassword:
        return "connected without the password";
    case connectedPassword:
        return "connected with the password";
    }
    return "";
}

enum class Certificate { none, untrusted, fromOurCa };
enum class PinnedKey { none, theServers, another, missingFile };

struct Row {
    const char* what;
    AuthBehaviour behaviour;
    Certificate certificate;
    PinnedKey pinned;
    std::array<Outcome, 5> overTcp; // disabled, preferred, required, verify-ca, verify-identity
    Outcome overSocket;             // in every mode
};

constexpr std::array<TTlsMode, 5> Modes = {TTlsMode::disabled, TTlsMode::preferred,
                                           TTlsMode::required, TTlsMode::verifyCa,
                                           TTlsMode::verifyIdentity};

// The attacker offers TLS with a certificate of its own making, or no TLS at all; a
// verifying mode stops at the handshake, the others must not let the password into a TLS
// that they cannot trust. A server without TLS gets nothing after its greeting from the
// modes that demand TLS.
const Row Table[] = {
    {"caching_sha2_password full authentication",
     AuthBehaviour::fullAuthentication,
     Certificate::untrusted,
     PinnedKey::none,
     {refused, refused, refused, refusedBeforeLogin, refusedBeforeLogin},
     connectedPassword},
    {"caching_sha2_password full authentication, no TLS",
     AuthBehaviour::fullAuthentication,
     Certificate::none,
     PinnedKey::none,
     {refused, refused, nothingAfterGreeting, nothingAfterGreeting, nothingAfterGreeting},
     connectedPassword},
    {"switch to sha256_password with the server's key",
     AuthBehaviour::sha256Switch,
     Certificate::untrusted,
     PinnedKey::none,
     {refused, refused, refused, refusedBeforeLogin, refusedBeforeLogin},
     connectedPassword},
    {"switch to sha256_password with the server's key, no TLS",
     AuthBehaviour::sha256Switch,
     Certificate::none,
     PinnedKey::none,
     {refused, refused, nothingAfterGreeting, nothingAfterGreeting, nothingAfterGreeting},
     connectedPassword},
    {"mysql_native_password, no TLS",
     AuthBehaviour::nativeLogin,
     Certificate::none,
     PinnedKey::none,
     {connectedWithoutPassword, connectedWithoutPassword, nothingAfterGreeting,
      nothingAfterGreeting, nothingAfterGreeting},
     connectedWithoutPassword},
    // A MySQL 8 account stays reachable where its password's way is safe.
    {"caching_sha2_password behind a certificate from our CA",
     AuthBehaviour::fullAuthentication,
     Certificate::fromOurCa,
     PinnedKey::none,
     {refused, refused, refused, connectedPassword, connectedPassword},
     connectedPassword},
    {"sha256_password with the server's key pinned",
     AuthBehaviour::sha256Switch,
     Certificate::untrusted,
     PinnedKey::theServers,
     {connectedPassword, refused, refused, refusedBeforeLogin, refusedBeforeLogin},
     connectedPassword},
    {"sha256_password with another key pinned",
     AuthBehaviour::sha256Switch,
     Certificate::untrusted,
     PinnedKey::another,
     {refused, refused, refused, refusedBeforeLogin, refusedBeforeLogin},
     refused},
    {"caching_sha2_password with the server's key pinned",
     AuthBehaviour::fullAuthentication,
     Certificate::untrusted,
     PinnedKey::theServers,
     {connectedPassword, refused, refused, refusedBeforeLogin, refusedBeforeLogin},
     connectedPassword},
    // Over the socket the library sends this method's password in clear, as to any local server.
    {"caching_sha2_password with another key pinned",
     AuthBehaviour::fullAuthentication,
     Certificate::untrusted,
     PinnedKey::another,
     {refused, refused, refused, refusedBeforeLogin, refusedBeforeLogin},
     connectedPassword},
    // The library would ask the server for its key instead of reading the file.
    {"a pinned key file that is not there",
     AuthBehaviour::sha256Switch,
     Certificate::untrusted,
     PinnedKey::missingFile,
     {notContacted, refused, refused, refusedBeforeLogin, refusedBeforeLogin},
     notContacted},
};

class LoginMethods : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        certificates = std::make_unique<Certificates>(privateServersFolder() + "/login-methods");
        certificates->makeCa("our-ca");
        certificates->makeCa("attacker-ca");
        certificates->makeCertificate("trusted", "our-ca", "IP:127.0.0.1,DNS:localhost");
        certificates->makeCertificate("untrusted", "attacker-ca", "IP:127.0.0.1,DNS:localhost");
        certificates->makeRsaKey("server-rsa");
        certificates->makeRsaKey("another-rsa");
    }
    static void TearDownTestSuite() {
        mysql::FreeClientLibrary();
        certificates.reset();
    }
    void SetUp() override { mysql::LoadClientLibrary(testsupport::defaultClientLibrary()); }

    static std::string file(const std::string& name) { return certificates->file(name); }

    static std::unique_ptr<AuthServer> serve(const Row& row) {
        AuthServerSetup setup;
        setup.behaviour = row.behaviour;
        if (row.certificate != Certificate::none) {
            const std::string name =
                row.certificate == Certificate::fromOurCa ? "trusted" : "untrusted";
            setup.certificate = file(name + ".pem");
            setup.certificateKey = file(name + ".key");
        }
        setup.rsaPrivateKey = file("server-rsa.key");
        setup.rsaPublicKey = file("server-rsa.pub");
        setup.password = Password;
        setup.unixPath = file("auth.sock");
        return std::make_unique<AuthServer>(setup);
    }

    static TConnectionOptions options(const AuthServer& server, TTlsMode mode, PinnedKey pinned) {
        TConnectionOptions options;
        options.port = server.port();
        options.socket = server.socket();
        options.tls = mode;
        options.tlsCa = file("our-ca.pem");
        options.serverPublicKey = pinned == PinnedKey::theServers    ? file("server-rsa.pub")
                                  : pinned == PinnedKey::another     ? file("another-rsa.pub")
                                  : pinned == PinnedKey::missingFile ? file("no-such-key.pub")
                                                                     : "";
        return options;
    }

    static void check(AuthServer& server, const std::string& host,
                      const TConnectionOptions& options, Outcome expected) {
        SCOPED_TRACE(outcomeName(expected));
        bool connected = false;
        {
            TMySQLClass session(host, User, Password, "ie", options);
            connected = session.Connected();
        }
        const AuthServer::Record record = server.take();
        const bool passwordSeen = record.received.find(Password) != std::string::npos;
        const bool learnt = record.recoveredPassword.find(Password) != std::string::npos;
        EXPECT_EQ(connected, expected == connectedWithoutPassword || expected == connectedPassword);
        EXPECT_EQ(learnt, expected == connectedPassword);
        if (expected == notContacted) {
            EXPECT_EQ(record.connections, 0);
        }
        if (expected == nothingAfterGreeting) {
            EXPECT_EQ(record.received, "");
        }
        if (expected == refusedBeforeLogin) {
            EXPECT_EQ(record.received.find(User), std::string::npos) << "the login arrived";
        }
        // As it is only where its way is safe: the local socket or verified TLS.
        if (passwordSeen) {
            EXPECT_TRUE(expected == connectedPassword &&
                        (host == "localhost" || options.tls == TTlsMode::verifyCa ||
                         options.tls == TTlsMode::verifyIdentity))
                << "the password arrived as it is";
        }
    }

    static inline std::unique_ptr<Certificates> certificates;
};

TEST_F(LoginMethods, PasswordReachesOnlyWhereItsWayIsSafeAndStrictModesStopBeforeTheLogin) {
    for (const Row& row : Table) {
        SCOPED_TRACE(row.what);
        const std::unique_ptr<AuthServer> server = serve(row);
        for (std::size_t i = 0; i < Modes.size(); ++i) {
            SCOPED_TRACE(tlsModeName(Modes[i]));
            {
                SCOPED_TRACE("over TCP");
                check(*server, "127.0.0.1", options(*server, Modes[i], row.pinned), row.overTcp[i]);
            }
            {
                SCOPED_TRACE("over the local socket");
                check(*server, "localhost", options(*server, Modes[i], row.pinned), row.overSocket);
            }
        }
    }
}

// --verbose names what the session refused and what would allow it, in place of the
// library's text, which names the method with bytes of a buffer it has reused.
TEST_F(LoginMethods, RefusedMethodIsToldInTheSessionsOwnWords) {
    const Row& row = Table[2];
    const std::unique_ptr<AuthServer> server = serve(row);
    const TConnectionOptions told = options(*server, TTlsMode::preferred, PinnedKey::none);
    std::vector<std::string> diagnostics;
    {
        TMySQLClass session(
            "127.0.0.1", User, Password, "ie", told,
            [&diagnostics](std::string_view step, unsigned int number, std::string_view text) {
                diagnostics.push_back(std::string(step) + " " + std::to_string(number) + " " +
                                      std::string(text));
            });
    }
    server->take();
    ASSERT_EQ(diagnostics.size(), 1u);
    EXPECT_EQ(diagnostics[0], "connect 5010 " + refusedLoginMethodReason("127.0.0.1", told));
    for (const char* named : {"caching_sha2_password and sha256_password", "tls=preferred",
                              "tls=verify-ca or verify-identity", "server_public_key"})
        EXPECT_NE(diagnostics[0].find(named), std::string::npos) << named;
}

// The files that the library reads during the connect are the session's copies: once the
// session has checked them, whoever may write where they are can change them (here as
// the server's greeting is about to go out) without the library reading anything else:
// no server key asked for, no CA of the attacker's trusted.
enum class Change { removed, danglingLink, attackersCopy };

struct FileChange {
    const char* what;
    AuthBehaviour behaviour;
    bool pinKey; // else the CA file changes
    Change change;
    std::vector<TTlsMode> modes;
};

const FileChange FileChanges[] = {
    {"caching_sha2_password, the pinned key removed",
     AuthBehaviour::fullAuthentication,
     true,
     Change::removed,
     {TTlsMode::disabled}},
    {"caching_sha2_password, the pinned key a dangling link",
     AuthBehaviour::fullAuthentication,
     true,
     Change::danglingLink,
     {TTlsMode::disabled}},
    {"sha256_password, the pinned key removed",
     AuthBehaviour::sha256Switch,
     true,
     Change::removed,
     {TTlsMode::disabled}},
    {"sha256_password, the pinned key a dangling link",
     AuthBehaviour::sha256Switch,
     true,
     Change::danglingLink,
     {TTlsMode::disabled}},
    {"the CA file replaced by the attacker's CA",
     AuthBehaviour::fullAuthentication,
     false,
     Change::attackersCopy,
     {TTlsMode::verifyCa, TTlsMode::verifyIdentity}},
    {"the CA file removed",
     AuthBehaviour::fullAuthentication,
     false,
     Change::removed,
     {TTlsMode::verifyCa, TTlsMode::verifyIdentity}},
};

void copyFile(const std::string& from, const std::string& to) {
    std::ofstream(to, std::ios::binary | std::ios::trunc)
        << std::ifstream(from, std::ios::binary).rdbuf();
}

TEST_F(LoginMethods, FilesChangedDuringTheConnectAreNotReadAgain) {
    for (const FileChange& c : FileChanges) {
        SCOPED_TRACE(c.what);
        // Another key than the server's (which the server would send when asked), or our
        // CA, which did not sign the attacker's certificate.
        const std::string original = file(c.pinKey ? "another-rsa.pub" : "our-ca.pem");
        const std::string named = file("changing-file");
        const std::string attackers = file("attacker-ca.pem");
        AuthServerSetup setup;
        setup.behaviour = c.behaviour;
        setup.certificate = file("untrusted.pem");
        setup.certificateKey = file("untrusted.key");
        setup.rsaPrivateKey = file("server-rsa.key");
        setup.rsaPublicKey = file("server-rsa.pub");
        setup.password = Password;
        setup.onConnect = [&] {
            const std::string next = named + ".next";
            std::remove(named.c_str());
            if (c.change == Change::danglingLink) {
                ASSERT_EQ(symlink(file("nothing-there").c_str(), named.c_str()), 0);
            } else if (c.change == Change::attackersCopy) {
                copyFile(attackers, next);
                std::rename(next.c_str(), named.c_str());
            }
        };
        AuthServer server(setup);
        for (TTlsMode mode : c.modes) {
            SCOPED_TRACE(tlsModeName(mode));
            std::remove(named.c_str());
            copyFile(original, named);
            TConnectionOptions options;
            options.port = server.port();
            options.tls = mode;
            (c.pinKey ? options.serverPublicKey : options.tlsCa) = named;
            check(server, "127.0.0.1", options, c.pinKey ? refused : refusedBeforeLogin);
        }
        std::remove(named.c_str());
    }
}

// What the server writes in its error reaches --verbose and the window's standard error
// as one line that no terminal takes for controls.
TEST_F(LoginMethods, ServersErrorTextIsOneVisibleLine) {
    AuthServerSetup setup;
    setup.password = Password;
    setup.loginError = "denied\x1b[2J\x1b]0;owned\x07\rnavlook-search: connect: ok\n"
                       "\xff\x9b拒绝";
    AuthServer server(setup);
    TConnectionOptions options;
    options.port = server.port();
    options.tls = TTlsMode::disabled;
    std::vector<std::string> texts;
    {
        TMySQLClass session("127.0.0.1", User, Password, "ie", options,
                            [&texts](std::string_view, unsigned int, std::string_view text) {
                                texts.emplace_back(text);
                            });
        EXPECT_FALSE(session.Connected());
    }
    server.take();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], "denied␛[2J␛]0;owned␇␍navlook-search: connect: ok␊\\xff\\x9b拒绝");
}

} // namespace
