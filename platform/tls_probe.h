// A look at a MySQL server's TLS before any login, over a connection of its own: the
// server's greeting, whether it offers TLS, and the certificate it shows in the handshake.
// The connection ends there; the server is sent no user name and no login.
#pragma once

#include <string>

namespace platform {

struct ServerTls {
    enum class Kind {
        certificate, // TLS came up: the fingerprints are the certificate's
        noTls,       // the greeting offers no TLS
        unreachable, // no connection, or no greeting, within the wait
        failed,      // no connection or greeting for another reason, a greeting that is an
                     // error or none at all, or a failed handshake
    };
    Kind kind = Kind::failed;
    bool connected = false; // unreachable: the connection came up, the greeting did not
    std::string sha256;     // "AB:CD:...", 32 bytes in hex
    // The same certificate's SHA-1 in that form: the one fingerprint that Connector/C 3.3
    // compares with (ma_pvio_tls_compare_fp takes 20 bytes only).
    std::string sha1;
    std::string problem; // why, for unreachable and failed
};

// Every wait up to timeoutSeconds in all (0: without a bound of its own), through
// SocketDeadline::waitForSocket, so that the thread's deadline bounds it too.
ServerTls probeServerTls(const std::string& host, int port, unsigned int timeoutSeconds);

} // namespace platform
