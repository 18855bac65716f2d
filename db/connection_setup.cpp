#include "connection_setup.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <tuple>

#include <errmsg.h>

#include "db/mysql.h"
#include "db/remembered_server.h"
#include "platform/sealed_copy.h"
#include "platform/socket_deadline.h"

namespace {

// Where Debian keeps the system's trusted CAs as OpenSSL looks them up.
constexpr const char* SystemCaDirectory = "/etc/ssl/certs";

// A wait of 0 is the library's own, which is no option set at all.
void setTimeout(MYSQL* handle, mysql_option option, unsigned int seconds) {
    if (seconds != 0) mysql::mysql_options(handle, option, &seconds);
}

// The library's every wait for its socket (connecting, TLS, reading, writing) in place of
// its own poll: the session's deadline bounds each of them. The library's socket layer
// gives the wait in milliseconds, always whole seconds' worth, but its TLS layer gives
// the connect, read or write timeout as the seconds it was set in (openssl.c's
// ma_tls_connect and ma_tls_read): a 10 s wait would end after 10 ms.
int waitForSocket(my_socket socket, my_bool reading, int timeout) {
    const int milliseconds = timeout > 0 && timeout < 1000 ? timeout * 1000 : timeout;
    return platform::SocketDeadline::waitForSocket(socket, reading != 0, milliseconds);
}

bool applyTimeouts(MYSQL* handle, const TConnectionOptions& options) {
    // Without the entry point the library's own waits stay.
    if (!mysql::ClientEntryPointPresent(mysql::mysql_options)) return true;
    setTimeout(handle, MYSQL_OPT_CONNECT_TIMEOUT, options.connectTimeout);
    setTimeout(handle, MYSQL_OPT_READ_TIMEOUT, options.readTimeout);
    setTimeout(handle, MYSQL_OPT_WRITE_TIMEOUT, options.readTimeout);
    // A library without the hook keeps its own waits; the deadline's timer still shuts
    // the socket down, once a wait has shown which socket it is.
    mysql::mysql_options(handle, MARIADB_OPT_IO_WAIT,
                         reinterpret_cast<const void*>(&waitForSocket));
    return true;
}

// TCP for the host "localhost" only where the library can be told so: it would take its
// socket otherwise, which the session has not looked at.
bool applyProtocol(MYSQL* handle, const TConnectionOptions& options,
                   const TSessionDiagnostics& diagnostics) {
    if (options.protocol != TProtocol::tcp) return true;
    const unsigned int tcp = MYSQL_PROTOCOL_TCP;
    if (mysql::ClientEntryPointPresent(mysql::mysql_options) &&
        mysql::mysql_options(handle, MYSQL_OPT_PROTOCOL, &tcp) == 0)
        return true;
    if (diagnostics)
        diagnostics("connect", 0, "the client library cannot be told to connect over TCP");
    return false;
}

// The login methods that send only a scramble of the password, from which whoever
// answers in the server's place cannot take the password itself. A server (or whoever
// answers in its place) may ask for another method: "mysql_clear_password" sends the
// password as it is, and "dialog" asks the terminal for it, writing its prompt into the
// program's output and reading the caller's standard input. Those are never allowed, as
// the MySQL clients refuse the clear-text method unless told otherwise.
constexpr const char* ScrambleLoginMethods = "mysql_native_password,client_ed25519";
// The SHA-256 methods hand over the password itself when the server asks for full
// authentication: in clear text whenever TLS was asked for, whether or not it came up
// (is_connection_secure in the library's caching_sha2_pw.c), inside TLS whatever its
// certificate, or encrypted to an RSA key that the server sends.
constexpr const char* PasswordLoginMethods =
    "mysql_native_password,client_ed25519,caching_sha2_password,sha256_password";
constexpr const char* PinnedKeySocketLoginMethods =
    "mysql_native_password,client_ed25519,sha256_password";

bool verifiesCertificate(TTlsMode mode) {
    return mode == TTlsMode::verifyCa || mode == TTlsMode::verifyIdentity;
}

// The library encrypts the password to the pinned key only on a connection for which no
// TLS was asked: with TLS asked it sends the password itself, and never reads the key.
bool usesPinnedKey(const TConnectionOptions& options) {
    return !options.serverPublicKey.empty() && options.tls == TTlsMode::disabled;
}

bool setText(MYSQL* handle, mysql_option option, const std::string& text) {
    return mysql::mysql_options(handle, option, text.c_str()) == 0;
}

// The file read once into a sealed copy, whose path the library is given: it opens a
// file it is given only later in the connect (the server's key not before the server
// asks for it), when whoever may change the file could have swapped it. Nothing, with
// the reason told, when the file cannot be read.
std::optional<std::string> sealFile(const std::string& what, const std::string& path,
                                    TSealedFiles& sealed, const TSessionDiagnostics& diagnostics,
                                    unsigned int errorNumber, const std::string& errorPrefix) {
    std::string why;
    std::optional<platform::SealedCopy> copy = platform::SealedCopy::of(path, why);
    if (!copy) {
        if (diagnostics)
            diagnostics("connect", errorNumber,
                        errorPrefix + "the " + what + " file " + path + " cannot be read (" + why +
                            ")");
        return std::nullopt;
    }
    sealed.push_back(std::move(*copy));
    return sealed.back().path();
}

// The library looks a login method that the server names up among its plugins before it
// checks the allowed list, and loads a file of that name from its plugin folder when it
// has none (run_plugin_auth in plugins/auth/my_auth.c); it then matches the name against
// the list as a substring, so that "native" passes for mysql_native_password. Its folder
// is pinned to the one it was built with, which MARIADB_PLUGIN_DIR would replace: there
// only its own plugins lie, so a name that is none of them finds no file, and the
// library answers such a method with empty packets and never with the password.
bool pinPluginFolder(MYSQL* handle) {
    return setText(handle, MYSQL_PLUGIN_DIR, MARIADB_PLUGINDIR);
}

bool applyLoginMethods(MYSQL* handle, TServerReach reach, const TConnectionOptions& options,
                       TSealedFiles& sealed, const TSessionDiagnostics& diagnostics) {
    if (!mysql::ClientEntryPointPresent(mysql::mysql_options)) return true;
    if (!pinPluginFolder(handle)) {
        if (diagnostics)
            diagnostics("connect", CR_AUTH_PLUGIN_CANNOT_LOAD,
                        "the client library cannot be held to its own plugin folder " +
                            std::string(MARIADB_PLUGINDIR));
        return false;
    }
    if (!passwordMayLeaveInLoginMethods(reach, options)) {
        // A greeting that names a SHA-256 method (as MySQL 8 does by default) would be
        // refused at once: the login starts with a scramble instead, so that an account
        // of a scramble method stays reachable there.
        return setText(handle, MARIADB_OPT_RESTRICTED_AUTH, ScrambleLoginMethods) &&
               setText(handle, MYSQL_DEFAULT_AUTH, "mysql_native_password");
    }
    if (!options.serverPublicKey.empty()) {
        // A key file that it cannot read makes the library ask the server for its key.
        const std::optional<std::string> key =
            sealFile("server public key", options.serverPublicKey, sealed, diagnostics,
                     CR_AUTH_PLUGIN_ERR, "");
        if (!key || !setText(handle, MYSQL_SERVER_PUBLIC_KEY, *key)) return false;
    }
    // Over a Unix socket caching_sha2_password sends the password in clear, the pinned key
    // unread (is_connection_secure in caching_sha2_pw.c): to a socket of someone else's,
    // only sha256_password goes by the key.
    if (reach == TServerReach::untrustedSocket && !verifiesCertificate(options.tls))
        return setText(handle, MARIADB_OPT_RESTRICTED_AUTH, PinnedKeySocketLoginMethods) &&
               setText(handle, MYSQL_DEFAULT_AUTH, "mysql_native_password");
    return setText(handle, MARIADB_OPT_RESTRICTED_AUTH, PasswordLoginMethods);
}

// The modes that never let the session run in clear text.
bool demandsTls(TTlsMode mode) {
    return mode == TTlsMode::required || mode == TTlsMode::verifyCa ||
           mode == TTlsMode::verifyIdentity;
}

// Told as the library tells its own TLS failures, so that both read alike.
void tellTlsFailure(const TSessionDiagnostics& diagnostics, const std::string& reason) {
    if (diagnostics) diagnostics("connect", CR_SSL_CONNECTION_ERROR, "TLS/SSL error: " + reason);
}

bool setOn(MYSQL* handle, mysql_option option) {
    const my_bool on = 1;
    return mysql::mysql_options(handle, option, &on) == 0;
}

// Connector/C 3.3 tries TLS only when an option asks for it; with MYSQL_OPT_SSL_ENFORCE
// alone it encrypts whenever the server offers TLS and checks no certificate. A CA
// makes it check the certificate's chain, and MYSQL_OPT_SSL_VERIFY_SERVER_CERT the chain
// and the host name.
//
// Before it sends the login, the library refuses a server that offers no TLS only when
// it checks the host name or holds a peer fingerprint, and it looks only at whether the
// fingerprint option is set (send_client_reply_packet in plugins/auth/my_auth.c); it
// compares the certificate with a fingerprint only when that is not empty
// (ma_pvio_start_ssl in libmariadb/ma_pvio.c). An empty fingerprint thus makes it refuse
// such a server before the login, compare nothing, and leave the certificate to the CA
// or to no check at all. A failed handshake ends the connection there in every mode.
bool refuseWithoutTlsBeforeLogin(MYSQL* handle) {
    return setText(handle, MARIADB_OPT_TLS_PEER_FP, "");
}

// The files as the library is to read them: the sealed copies' paths.
struct TTlsFiles {
    std::string ca, cert, key;
};

bool setTlsOptions(MYSQL* handle, const TConnectionOptions& options, const TTlsFiles& files) {
    if (!setOn(handle, MYSQL_OPT_SSL_ENFORCE)) return false;
    // The client's own certificate, for an account that requires one.
    if (!files.cert.empty() && !setText(handle, MYSQL_OPT_SSL_CERT, files.cert)) return false;
    if (!files.key.empty() && !setText(handle, MYSQL_OPT_SSL_KEY, files.key)) return false;
    switch (options.tls) {
    case TTlsMode::required:
        return refuseWithoutTlsBeforeLogin(handle);
    case TTlsMode::verifyCa:
        // The chain is checked only against a CA named to the library; without one of
        // ours that is the system's store.
        return refuseWithoutTlsBeforeLogin(handle) &&
               (files.ca.empty() ? setText(handle, MYSQL_OPT_SSL_CAPATH, SystemCaDirectory)
                                 : setText(handle, MYSQL_OPT_SSL_CA, files.ca));
    case TTlsMode::verifyIdentity:
        // Without a CA the library checks against the system's store on its own.
        return setOn(handle, MYSQL_OPT_SSL_VERIFY_SERVER_CERT) &&
               (files.ca.empty() || setText(handle, MYSQL_OPT_SSL_CA, files.ca));
    default:
        return true;
    }
}

bool applyTls(MYSQL* handle, std::string_view host, TServerReach reach,
              const TConnectionOptions& options, TSealedFiles& sealed,
              const TSessionDiagnostics& diagnostics) {
    if (options.tls == TTlsMode::disabled || reach == TServerReach::trustedSocket) return true;
    const bool demanded = demandsTls(options.tls);
    // Only the verifying modes name the CA to the library. The copies also keep a FIFO
    // in a file's place from holding the search for ever: the library reads with no wait.
    const bool caRead =
        options.tls == TTlsMode::verifyCa || options.tls == TTlsMode::verifyIdentity;
    TTlsFiles files;
    for (const auto& [what, path, into] :
         {std::tuple{"CA", caRead ? &options.tlsCa : nullptr, &files.ca},
          std::tuple{"client certificate", &options.tlsCert, &files.cert},
          std::tuple{"client key", &options.tlsKey, &files.key}}) {
        if (path == nullptr || path->empty()) continue;
        const std::optional<std::string> copy =
            sealFile(what, *path, sealed, diagnostics, CR_SSL_CONNECTION_ERROR, "TLS/SSL error: ");
        if (!copy) return false;
        *into = *copy;
    }
    // Under preferred, the certificate that the server showed before, if any, is the one
    // the library must find.
    std::string remembered;
    if (remembersServerCertificate(host, options)) {
        std::optional<std::string> checked = checkRememberedServer(host, options, diagnostics);
        if (!checked) return false;
        remembered = std::move(*checked);
    }
    const bool set = mysql::ClientEntryPointPresent(mysql::mysql_options) &&
                     setTlsOptions(handle, options, files) &&
                     (remembered.empty() || setText(handle, MARIADB_OPT_TLS_PEER_FP, remembered));
    // Preferred goes on in clear text with a library that cannot be asked for TLS, unless
    // the server is known to offer it.
    if (set || (!demanded && remembered.empty())) return true;
    tellTlsFailure(diagnostics,
                   remembered.empty()
                       ? std::string("the client library cannot be asked for tls=") +
                             tlsModeName(options.tls)
                       : "the client library cannot be asked to check the server's remembered "
                         "certificate");
    return false;
}

} // namespace

bool reachesServerOverLocalSocket(std::string_view host) {
    return host.empty() || host == "localhost";
}

bool reachesServerOverLocalSocket(std::string_view host, const TConnectionOptions& options) {
    return options.protocol != TProtocol::tcp && reachesServerOverLocalSocket(host);
}

namespace {

// The socket that the library would connect to without one given: its environment's, as
// it reads it when it sets itself up, else the one it was built with.
std::string librarysDefaultSocket() {
    for (const char* variable : {"MYSQL_UNIX_PORT", "MARIADB_UNIX_PORT"})
        if (const char* value = std::getenv(variable)) return value;
    return MARIADB_UNIX_ADDR;
}

// Root and the system's mysql user run the system's server; the user's own is a server
// they started themselves.
bool trustedPeer(unsigned int uid) {
    const std::optional<unsigned int> mysqlUser = platform::userIdOf("mysql");
    return uid == 0 || uid == platform::currentUserId() || (mysqlUser && uid == *mysqlUser);
}

std::string userText(unsigned int uid) {
    const std::string name = platform::userNameOf(uid);
    return (name.empty() ? "" : name + " ") + "(uid " + std::to_string(uid) + ")";
}

} // namespace

TLocalSocket checkLocalSocket(const TConnectionOptions& options,
                              const TSessionDiagnostics& diagnostics) {
    TLocalSocket local;
    local.path = options.socket.empty() ? librarysDefaultSocket() : options.socket;
    std::string why;
    local.pinned = platform::PinnedSocketPath::of(local.path, why);
    std::optional<platform::SocketPeer> peer;
    if (local.pinned) peer = local.pinned->peer(options.connectTimeout, why);
    std::string seen;
    if (!peer) {
        seen = "nobody could be seen listening (" + why + ")";
    } else {
        seen =
            "the server runs as " + userText(peer->uid) + ", process " + std::to_string(peer->pid);
        if (trustedPeer(peer->uid)) local.reach = TServerReach::trustedSocket;
    }
    const char* verdict = local.reach == TServerReach::trustedSocket
                              ? "; trusted as the system's server or the user's own"
                          : peer ? "; that is neither root, the system's mysql user nor this "
                                   "user, so the connection is treated as one over the network"
                                 : "; the connection is treated as one over the network";
    if (diagnostics)
        diagnostics("socket", 0, "the local socket " + local.path + ": " + seen + verdict);
    return local;
}

bool passwordMayLeaveInLoginMethods(TServerReach reach, const TConnectionOptions& options) {
    return reach == TServerReach::trustedSocket || verifiesCertificate(options.tls) ||
           usesPinnedKey(options);
}

std::string refusedLoginMethodReason(TServerReach reach, const TConnectionOptions& options) {
    const std::string never =
        "mysql_clear_password, dialog and the other methods, which would hand over the "
        "password or ask the terminal for it, are never used";
    if (reach == TServerReach::untrustedSocket && passwordMayLeaveInLoginMethods(reach, options) &&
        !verifiesCertificate(options.tls))
        return "the server asked for a login method that this session does not use here: the "
               "server on the local socket does not run as root, as the system's mysql user or "
               "as this user, and over a socket caching_sha2_password would send the password "
               "in clear text whatever key is pinned; only mysql_native_password, "
               "client_ed25519 and sha256_password (to the pinned key) are allowed; " +
               never;
    if (passwordMayLeaveInLoginMethods(reach, options))
        return "the server asked for a login method that this session never uses: only "
               "mysql_native_password, client_ed25519, caching_sha2_password and "
               "sha256_password are allowed; " +
               never;
    std::string why = std::string("tls=") + tlsModeName(options.tls) + " checks no certificate";
    if (reach == TServerReach::untrustedSocket)
        why = "the server on the local socket does not run as root, as the system's mysql user "
              "or as this user, and " +
              why;
    if (!options.serverPublicKey.empty())
        why += ", and the pinned server public key is used only with tls=disabled";
    return "the server asked for a login method that this session does not use here: "
           "caching_sha2_password and sha256_password could hand the password to a server "
           "that has not proved who it is (" +
           why +
           "); they are allowed with tls=verify-ca "
           "or verify-identity, over the local socket (the host localhost) to a server of "
           "root, mysql or this user, or with "
           "server_public_key (--server-public-key) and tls=disabled; here only "
           "mysql_native_password and client_ed25519 are used; " +
           never;
}

bool applyConnectionOptions(MYSQL* handle, std::string_view host, TServerReach reach,
                            const TConnectionOptions& options, TSealedFiles& sealed,
                            const TSessionDiagnostics& diagnostics) {
    if (!options.unusable.empty()) {
        if (diagnostics) diagnostics("connect", 0, options.unusable);
        return false;
    }
    return applyTimeouts(handle, options) && applyProtocol(handle, options, diagnostics) &&
           applyLoginMethods(handle, reach, options, sealed, diagnostics) &&
           applyTls(handle, host, reach, options, sealed, diagnostics);
}

// The library never frees the pinned key's file name: mysql_close_options (mariadb_lib.c)
// frees every other text option, and runs on a failed connect too. So the options are
// kept past a failed connect, and the name is set to none before the handle is closed,
// which frees it.
unsigned long connectFlags(const TConnectionOptions& options) {
    return options.serverPublicKey.empty() ? 0 : CLIENT_REMEMBER_OPTIONS;
}

void releaseConnectionOptions(MYSQL* handle, const TConnectionOptions& options) {
    if (!options.serverPublicKey.empty() && mysql::ClientEntryPointPresent(mysql::mysql_options))
        mysql::mysql_options(handle, MYSQL_SERVER_PUBLIC_KEY, nullptr);
}

bool connectionMeetsOptions(MYSQL* handle, TServerReach reach, const TConnectionOptions& options,
                            const TSessionDiagnostics& diagnostics) {
    if (!demandsTls(options.tls) || reach == TServerReach::trustedSocket) return true;
    // Short of host name checking, the library falls back to clear text when the server
    // offers no TLS. It keeps CLIENT_SSL among the handle's capabilities only when TLS
    // was set up; the handle is local, so whoever sits on the network cannot fake this
    // answer as they could fake a server's reply.
    if ((handle->client_flag & CLIENT_SSL) != 0) return true;
    tellTlsFailure(diagnostics, std::string("the server did not encrypt the connection, but tls=") +
                                    tlsModeName(options.tls) + " demands it");
    return false;
}
