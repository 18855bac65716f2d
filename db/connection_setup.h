// What a session sets on its handle before it connects, beyond the login itself, and
// what it checks once the library has connected.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <mysql.h>

#include "db/connection_options.h"
#include "platform/sealed_copy.h"
#include "platform/socket_peer.h"

// The host "localhost" (and an empty host) reaches the server through the local socket,
// unless the options ask for TCP.
bool reachesServerOverLocalSocket(std::string_view host);
bool reachesServerOverLocalSocket(std::string_view host, const TConnectionOptions& options);

// How the session reaches its server, as far as the password's way is concerned.
enum class TServerReach {
    // TCP: whoever answers has proved nothing but what TLS proves.
    network,
    // The local socket, where the server runs as root, as the system's mysql user or as
    // the user of the program: it carries no TLS and needs none, as the MySQL clients
    // treat it.
    trustedSocket,
    // The local socket, where someone else listens, or nobody could be seen: treated as
    // the network is.
    untrustedSocket,
};

// The local socket as the session reaches it: its path held to the socket it named when
// the session looked at who listens there, so that the library connects to the same one.
struct TLocalSocket {
    std::string path; // as given, or the library's default
    std::optional<platform::PinnedSocketPath> pinned;
    TServerReach reach = TServerReach::untrustedSocket;
};

// Looks at who listens on the local socket that the options name (or the library's
// default one), before anything is sent there; diagnostics is told what it saw.
TLocalSocket checkLocalSocket(const TConnectionOptions& options,
                              const TSessionDiagnostics& diagnostics);

// Whether the session allows the login methods that may hand over the password itself
// (caching_sha2_password, sha256_password): only where its way is safe, over the local
// socket to a server of root, mysql or the user, over TLS whose certificate is verified,
// or encrypted to a pinned server key.
bool passwordMayLeaveInLoginMethods(TServerReach reach, const TConnectionOptions& options);

// The session's own words when the library refused the login method that the server
// asked for (CR_PLUGIN_NOT_ALLOWED): which methods it allows here and what would allow
// the others. The library's text names the method with bytes of a buffer that it has
// reused by then, and it keeps no other record of the name.
std::string refusedLoginMethodReason(TServerReach reach, const TConnectionOptions& options);

// The files that the options name for the library to read while it connects (the
// server's public key, the CA, the client's certificate and key), each read once by the
// session and handed to the library as a sealed copy. Kept until the handle is closed.
using TSealedFiles = std::vector<platform::SealedCopy>;

// Sets the waits and the encryption that the options ask for. False when something
// asked for cannot be set: the session must not connect then, and diagnostics has been
// told why.
bool applyConnectionOptions(MYSQL* handle, std::string_view host, TServerReach reach,
                            const TConnectionOptions& options, TSealedFiles& sealed,
                            const TSessionDiagnostics& diagnostics);

// The client flags for mysql_real_connect that the options need.
unsigned long connectFlags(const TConnectionOptions& options);

// Before mysql_close: gives back what the library would not (see connectFlags).
void releaseConnectionOptions(MYSQL* handle, const TConnectionOptions& options);

// After the library has connected: false when the connection is not encrypted although
// the options demand it. The session must then count as unconnected.
bool connectionMeetsOptions(MYSQL* handle, TServerReach reach, const TConnectionOptions& options,
                            const TSessionDiagnostics& diagnostics);
