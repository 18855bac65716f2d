// The login against a server that asks for what an attacker would ask for: each of its
// ways to get at the password, under each encryption mode, over TCP and over the local
// socket, and with a pinned server key that is the server's own or another one.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <cstdio>
#include <fstream>

#include <dlfcn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "db/connection_setup.h"
#include "db/mysql.h"
#include "db/mysqlclass.h"
#include "platform/socket_peer.h"
#include "tests/reliability/auth_server.h"
#include "tests/reliability/certificates.h"
#include "tests/reliability/private_server.h"
#include "tests/support/program_run.h"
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

    static std::unique_ptr<AuthServer> serve(const Row& row, long unixListener = -1) {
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
        setup.unixListener = unixListener;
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

    // trustedListener: over the local socket, the server runs as root, mysql or the user.
    static void check(AuthServer& server, const std::string& host,
                      const TConnectionOptions& options, Outcome expected,
                      bool trustedListener = true) {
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
            // Over the local socket the session first sees who listens there, sending
            // nothing, and does not wait for the server to take that connection.
            if (host != "localhost") {
                EXPECT_EQ(record.connections, 0);
            }
            EXPECT_EQ(record.received, "");
        }
        if (expected == nothingAfterGreeting) {
            EXPECT_EQ(record.received, "");
        }
        if (expected == refusedBeforeLogin) {
            EXPECT_EQ(record.received.find(User), std::string::npos) << "the login arrived";
        }
        // As it is only where its way is safe: the local socket of a server that may have
        // it, or verified TLS.
        if (passwordSeen) {
            EXPECT_TRUE(expected == connectedPassword &&
                        ((host == "localhost" && trustedListener) ||
                         options.tls == TTlsMode::verifyCa ||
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

// Over the local socket, a server that runs as another user than root, mysql or the user
// is a server on the network: the same outcome as over TCP, in every mode, and never
// the password as it is unless TLS verified it. The system's mysql user is as trusted as
// the user's own server is.
struct Listener {
    const char* who;
    long uid;
    bool trusted;
};

TEST_F(LoginMethods, LocalSocketOfAnotherUserIsTreatedAsTheNetwork) {
    if (geteuid() != 0) GTEST_SKIP() << "a server of another user needs root";
    const std::optional<unsigned int> mysqlUser = platform::userIdOf("mysql");
    const std::optional<unsigned int> nobody = platform::userIdOf("nobody");
    ASSERT_TRUE(nobody.has_value());
    std::vector<Listener> listeners = {{"nobody", *nobody, false}};
    if (mysqlUser) listeners.push_back({"mysql", *mysqlUser, true});
    for (const Listener& listener : listeners) {
        SCOPED_TRACE(listener.who);
        for (const Row& row : Table) {
            SCOPED_TRACE(row.what);
            const std::unique_ptr<AuthServer> server = serve(row, listener.uid);
            for (std::size_t i = 0; i < Modes.size(); ++i) {
                SCOPED_TRACE(tlsModeName(Modes[i]));
                Outcome expected = listener.trusted ? row.overSocket : row.overTcp[i];
                // Over any Unix socket the library sends caching_sha2_password's password in
                // clear, the pinned key unread: that method is refused there.
                if (!listener.trusted && row.behaviour == AuthBehaviour::fullAuthentication &&
                    row.pinned != PinnedKey::none && expected == connectedPassword)
                    expected = refused;
                check(*server, "localhost", options(*server, Modes[i], row.pinned), expected,
                      listener.trusted);
            }
        }
    }
}

// --verbose says who listens on the local socket, and what follows from it.
TEST_F(LoginMethods, VerboseTellsWhoListensOnTheLocalSocket) {
    if (geteuid() != 0) GTEST_SKIP() << "a server of another user needs root";
    const std::optional<unsigned int> nobody = platform::userIdOf("nobody");
    ASSERT_TRUE(nobody.has_value());
    const struct {
        long uid;
        std::string told;
    } cases[] = {
        {-1, "the server runs as root (uid 0), process " + std::to_string(getpid()) +
                 "; trusted as the system's server or the user's own"},
        {*nobody, "the server runs as nobody (uid " + std::to_string(*nobody) + "), process " +
                      std::to_string(getpid()) +
                      "; that is neither root, the system's mysql user nor this user, so the "
                      "connection is treated as one over the network"},
    };
    for (const auto& c : cases) {
        const std::unique_ptr<AuthServer> server = serve(Table[4], c.uid);
        std::vector<std::string> told;
        {
            TMySQLClass session(
                "localhost", User, Password, "ie",
                options(*server, TTlsMode::preferred, PinnedKey::none),
                [&told](std::string_view step, unsigned int, std::string_view text) {
                    if (step == "socket") told.emplace_back(text);
                });
        }
        server->take();
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0], "the local socket " + server->socket() + ": " + c.told);
    }
    // Nobody there: a path that names nothing, and a socket that nobody listens on.
    const std::string bound = file("bound-only.sock");
    unlink(bound.c_str());
    const int boundOnly = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", bound.c_str());
    ASSERT_EQ(bind(boundOnly, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    for (const auto& [path, why] : {std::pair{file("no-such.sock"), "No such file or directory"},
                                    std::pair{bound, "Connection refused"}}) {
        SCOPED_TRACE(path);
        std::vector<std::string> told;
        TConnectionOptions nowhere;
        nowhere.socket = path;
        TMySQLClass session("localhost", User, Password, "ie", nowhere,
                            [&told](std::string_view step, unsigned int, std::string_view text) {
                                told.emplace_back(std::string(step) + ": " + std::string(text));
                            });
        ASSERT_EQ(told.size(), 2u);
        EXPECT_EQ(told[0], "socket: the local socket " + path +
                               ": nobody could be seen listening (" + why +
                               "); the connection is treated as one over the network");
        // The library's text names the socket as the user gave it, not as the session
        // held it (the library cuts a long name short).
        EXPECT_EQ(told[1].rfind("connect: Can't connect to local server through socket '" +
                                    path.substr(0, 60),
                                0),
                  0u)
            << told[1];
    }
    close(boundOnly);
    unlink(bound.c_str());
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
    EXPECT_EQ(diagnostics[0],
              "connect 5010 " + refusedLoginMethodReason(TServerReach::network, told));
    for (const char* named : {"caching_sha2_password and sha256_password", "tls=preferred",
                              "tls=verify-ca or verify-identity", "server_public_key"})
        EXPECT_NE(diagnostics[0].find(named), std::string::npos) << named;
}

// Over a socket of another user's, the pinned key does not let caching_sha2_password in,
// and the session says why.
TEST_F(LoginMethods, RefusedMethodOverAnotherUsersSocketIsToldWithItsReason) {
    if (geteuid() != 0) GTEST_SKIP() << "a server of another user needs root";
    const std::optional<unsigned int> nobody = platform::userIdOf("nobody");
    ASSERT_TRUE(nobody.has_value());
    const Row& pinnedRow = Table[8]; // caching_sha2_password with the server's key pinned
    ASSERT_EQ(pinnedRow.behaviour, AuthBehaviour::fullAuthentication);
    const std::unique_ptr<AuthServer> server = serve(pinnedRow, *nobody);
    std::vector<std::string> refusals;
    {
        TMySQLClass session(
            "localhost", User, Password, "ie",
            options(*server, TTlsMode::disabled, PinnedKey::theServers),
            [&refusals](std::string_view step, unsigned int number, std::string_view text) {
                if (step == "connect" && number == 5010) refusals.emplace_back(text);
            });
        EXPECT_FALSE(session.Connected());
    }
    server->take();
    ASSERT_EQ(refusals.size(), 1u);
    EXPECT_NE(refusals[0].find("in clear text whatever key is pinned"), std::string::npos)
        << refusals[0];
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

// A server's switch to a login method of any name, and the environment's plugin folder
// and plugin list, load no file: planted under the names that the server sends (one of
// them a part of an allowed method's name) and named in LIBMYSQL_PLUGINS, in the folder
// that MARIADB_PLUGIN_DIR names.
class PlantedPlugins : public LoginMethods {
  protected:
    void SetUp() override {
        LoginMethods::SetUp();
        folder = testsupport::makeTempFolder("navlook-planted");
        marker = folder + "/loaded";
        for (const char* name : SwitchedTo)
            copyFile(PLANTED_PLUGIN, folder + "/" + name + ".so");
        setenv("NAVLOOK_PLANTED_MARKER", marker.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("NAVLOOK_PLANTED_MARKER");
        unsetenv("MARIADB_PLUGIN_DIR");
        testsupport::removeFolder(folder);
    }
    bool loaded() const { return access(marker.c_str(), F_OK) == 0; }

    static constexpr const char* SwitchedTo[] = {"planted", "native", "sha2_password"};
    std::string folder, marker;
};

TEST_F(PlantedPlugins, MarkerShowsALoad) {
    // In a child of its own: a file loaded here would stay loaded, and the library's load
    // of it run no constructor again.
    const pid_t child = fork();
    if (child == 0) _exit(dlopen((folder + "/planted.so").c_str(), RTLD_NOW) != nullptr ? 0 : 1);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << dlerror();
    EXPECT_TRUE(loaded());
}

TEST_F(PlantedPlugins, ServersSwitchToAnyNameLoadsNoFile) {
    // After the library is loaded, which takes the variable out of the environment.
    setenv("MARIADB_PLUGIN_DIR", folder.c_str(), 1);
    for (const char* name : SwitchedTo) {
        SCOPED_TRACE(name);
        AuthServerSetup setup;
        setup.behaviour = AuthBehaviour::namedSwitch;
        setup.switchMethod = name;
        setup.unixPath = folder + "/auth.sock";
        AuthServer server(setup);
        for (const std::string host : {"127.0.0.1", "localhost"}) {
            SCOPED_TRACE(host);
            TConnectionOptions options;
            options.port = server.port();
            options.socket = server.socket();
            options.tls = TTlsMode::disabled;
            TMySQLClass session(host, User, Password, "ie", options);
            EXPECT_FALSE(session.Connected());
            // Over the local socket, the look at who listens there comes first.
            EXPECT_EQ(server.take().connections, host == "localhost" ? 2 : 1);
            EXPECT_FALSE(loaded());
        }
    }
}

TEST_F(PlantedPlugins, EnvironmentsPluginListLoadsNoFile) {
    AuthServerSetup setup;
    setup.behaviour = AuthBehaviour::namedSwitch;
    setup.switchMethod = "planted";
    AuthServer server(setup);
    testsupport::RunSetup run;
    run.args = {"--host", "127.0.0.1", "--port",          std::to_string(server.port()),
                "--tls",  "disabled",  "--password-stdin"};
    run.input = Password + "\n";
    run.env = {"MARIADB_PLUGIN_DIR=" + folder, "LIBMYSQL_PLUGINS=planted;native",
               "NAVLOOK_PLANTED_MARKER=" + marker};
    const testsupport::RunResult r = testsupport::runProgram("navlook-search", run, folder);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(server.take().connections, 1);
    EXPECT_FALSE(loaded());
}

} // namespace
