// What a session sets on its handle before it connects, beyond the login itself, and
// what it checks once the library has connected.
#pragma once

#include <string_view>

#include <mysql.h>

#include "db/connection_options.h"

// The host "localhost" (and an empty host) reaches the server through the local socket,
// which carries no TLS and needs none, as the MySQL clients treat it.
bool reachesServerOverLocalSocket(std::string_view host);

// Sets the waits and the encryption that the options ask for. False when something
// asked for cannot be set: the session must not connect then, and diagnostics has been
// told why.
bool applyConnectionOptions(MYSQL* handle, std::string_view host,
                            const TConnectionOptions& options,
                            const TSessionDiagnostics& diagnostics);

// After the library has connected: false when the connection is not encrypted although
// the options demand it. The session must then count as unconnected.
bool connectionMeetsOptions(MYSQL* handle, std::string_view host,
                            const TConnectionOptions& options,
                            const TSessionDiagnostics& diagnostics);
