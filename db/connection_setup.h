// What a session sets on its handle before it connects, beyond the login itself, and
// what it checks once the library has connected.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <mysql.h>

#include "db/connection_options.h"
#include "platform/sealed_copy.h"

// The host "localhost" (and an empty host) reaches the server through the local socket,
// which carries no TLS and needs none, as the MySQL clients treat it.
bool reachesServerOverLocalSocket(std::string_view host);

// Whether the session allows the login methods that may hand over the password itself
// (caching_sha2_password, sha256_password): only where its way is safe, over the local
// socket, over TLS whose certificate is verified, or encrypted to a pinned server key.
bool passwordMayLeaveInLoginMethods(std::string_view host, const TConnectionOptions& options);

// The session's own words when the library refused the login method that the server
// asked for (CR_PLUGIN_NOT_ALLOWED): which methods it allows here and what would allow
// the others. The library's text names the method with bytes of a buffer that it has
// reused by then, and it keeps no other record of the name.
std::string refusedLoginMethodReason(std::string_view host, const TConnectionOptions& options);

// The files that the options name for the library to read while it connects (the
// server's public key, the CA, the client's certificate and key), each read once by the
// session and handed to the library as a sealed copy. Kept until the handle is closed.
using TSealedFiles = std::vector<platform::SealedCopy>;

// Sets the waits and the encryption that the options ask for. False when something
// asked for cannot be set: the session must not connect then, and diagnostics has been
// told why.
bool applyConnectionOptions(MYSQL* handle, std::string_view host, const TConnectionOptions& options,
                            TSealedFiles& sealed, const TSessionDiagnostics& diagnostics);

// The client flags for mysql_real_connect that the options need.
unsigned long connectFlags(const TConnectionOptions& options);

// Before mysql_close: gives back what the library would not (see connectFlags).
void releaseConnectionOptions(MYSQL* handle, const TConnectionOptions& options);

// After the library has connected: false when the connection is not encrypted although
// the options demand it. The session must then count as unconnected.
bool connectionMeetsOptions(MYSQL* handle, std::string_view host, const TConnectionOptions& options,
                            const TSessionDiagnostics& diagnostics);
