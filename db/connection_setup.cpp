#include "connection_setup.h"

#include <string>

#include <errmsg.h>

#include "db/mysql.h"
#include "platform/files.h"
#include "platform/socket_deadline.h"

namespace {

// Where Debian keeps the system's trusted CAs as OpenSSL looks them up.
constexpr const char* SystemCaDirectory = "/etc/ssl/certs";

// A wait of 0 is the library's own, which is no option set at all.
void setTimeout(MYSQL* handle, mysql_option option, unsigned int seconds) {
    if (seconds != 0) mysql::mysql_options(handle, option, &seconds);
}

// The library's every wait for its socket (connecting, TLS, reading, writing) in place of
// its own poll: the session's deadline bounds each of them.
int waitForSocket(my_socket socket, my_bool reading, int timeoutMilliseconds) {
    return platform::SocketDeadline::waitForSocket(socket, reading != 0, timeoutMilliseconds);
}

bool applyTimeouts(MYSQL* handle, const TConnectionOptions& options) {
    // Without the entry point the library's own waits stay.
    if (!mysql::ClientEntryPointPresent(mysql::mysql_options)) return true;
    setTimeout(handle, MYSQL_OPT_CONNECT_TIMEOUT, options.connectTimeout);
    setTimeout(handle, MYSQL_OPT_READ_TIMEOUT, options.readTimeout);
    setTimeout(handle, MYSQL_OPT_WRITE_TIMEOUT, options.readTimeout);
    // A library without the hook keeps its own waits; the deadline's timer still shuts
    // the socket down, once a wait has shown which socket it is.
    mysql::mysql_options(handle, MARIADB_OPT_IO_WAIT, reinterpret_cast<const void*>(&waitForSocket));
    return true;
}

// The login methods that never hand the password itself to the server. A server (or
// whoever answers in its place) may ask for another method: "mysql_clear_password" sends
// the password as it is, and "dialog" asks the terminal for it, writing its prompt into
// the program's output and reading the caller's standard input. Both are refused, as
// the MySQL clients refuse the clear-text method unless told otherwise.
constexpr const char* SafeLoginMethods =
    "mysql_native_password,client_ed25519,caching_sha2_password,sha256_password";

bool applyLoginMethods(MYSQL* handle) {
    if (!mysql::ClientEntryPointPresent(mysql::mysql_options)) return true;
    return mysql::mysql_options(handle, MARIADB_OPT_RESTRICTED_AUTH, SafeLoginMethods) == 0;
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

bool setText(MYSQL* handle, mysql_option option, const std::string& text) {
    return mysql::mysql_options(handle, option, text.c_str()) == 0;
}

// Connector/C 3.3 tries TLS only when an option asks for it; with MYSQL_OPT_SSL_ENFORCE
// alone it encrypts whenever the server offers TLS and checks no certificate. A CA
// makes it check the certificate's chain, and MYSQL_OPT_SSL_VERIFY_SERVER_CERT the chain
// and the host name; only the latter also refuses a server without TLS.
bool setTlsOptions(MYSQL* handle, const TConnectionOptions& options) {
    if (!setOn(handle, MYSQL_OPT_SSL_ENFORCE)) return false;
    switch (options.tls) {
    case TTlsMode::verifyCa:
        // The chain is checked only against a CA named to the library; without one of
        // ours that is the system's store.
        return options.tlsCa.empty() ? setText(handle, MYSQL_OPT_SSL_CAPATH, SystemCaDirectory)
                                     : setText(handle, MYSQL_OPT_SSL_CA, options.tlsCa);
    case TTlsMode::verifyIdentity:
        // Without a CA the library checks against the system's store on its own.
        return setOn(handle, MYSQL_OPT_SSL_VERIFY_SERVER_CERT) &&
               (options.tlsCa.empty() || setText(handle, MYSQL_OPT_SSL_CA, options.tlsCa));
    default:
        return true;
    }
}

bool applyTls(MYSQL* handle, std::string_view host, const TConnectionOptions& options,
              const TSessionDiagnostics& diagnostics) {
    if (options.tls == TTlsMode::disabled || reachesServerOverLocalSocket(host)) return true;
    const bool demanded = demandsTls(options.tls);
    // The library reads the CA file with no wait of its own: a FIFO there would hold the
    // search for ever.
    const bool caRead = options.tls == TTlsMode::verifyCa || options.tls == TTlsMode::verifyIdentity;
    if (caRead && !options.tlsCa.empty() && !platform::isRegularFile(options.tlsCa)) {
        tellTlsFailure(diagnostics, "the CA file " + options.tlsCa + " is not a regular file");
        return false;
    }
    const bool set =
        mysql::ClientEntryPointPresent(mysql::mysql_options) && setTlsOptions(handle, options);
    // Preferred goes on in clear text with a library that cannot be asked for TLS.
    if (set || !demanded) return true;
    tellTlsFailure(diagnostics, std::string("the client library cannot be asked for tls=") +
                                tlsModeName(options.tls));
    return false;
}

} // namespace

bool reachesServerOverLocalSocket(std::string_view host) {
    return host.empty() || host == "localhost";
}

bool applyConnectionOptions(MYSQL* handle, std::string_view host,
                            const TConnectionOptions& options,
                            const TSessionDiagnostics& diagnostics) {
    return applyTimeouts(handle, options) && applyLoginMethods(handle) &&
           applyTls(handle, host, options, diagnostics);
}

bool connectionMeetsOptions(MYSQL* handle, std::string_view host,
                            const TConnectionOptions& options,
                            const TSessionDiagnostics& diagnostics) {
    if (!demandsTls(options.tls) || reachesServerOverLocalSocket(host)) return true;
    // Short of host name checking, the library falls back to clear text when the server
    // offers no TLS. It keeps CLIENT_SSL among the handle's capabilities only when TLS
    // was set up; the handle is local, so whoever sits on the network cannot fake this
    // answer as they could fake a server's reply.
    if ((handle->client_flag & CLIENT_SSL) != 0) return true;
    tellTlsFailure(diagnostics, std::string("the server did not encrypt the connection, but tls=") +
                                tlsModeName(options.tls) + " demands it");
    return false;
}
