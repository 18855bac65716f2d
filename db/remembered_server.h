// Under tls=preferred, which checks no certificate against a CA: the server's certificate
// remembered at the first TLS contact with a host and port, and every later connection
// there refused before the login when the server shows another certificate, or no TLS.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "db/connection_options.h"

// The step that the session's diagnostics name for a server it refused on these grounds,
// or for a file of remembered servers that it could not use.
inline constexpr std::string_view RememberedServerStep = "known server";

// "host:port" as the file names a server ("[::1]:3306" for an IPv6 address), the host in
// lower case as names are compared.
std::string rememberedServerName(std::string_view host, std::int32_t port);

// HOST[:PORT] as --forget-server takes it ("[::1]:3307", "::1" and "db" too; the port
// 3306 when none is given), as rememberedServerName writes it; nothing for any other text.
std::optional<std::string> parseRememberedServer(std::string_view text);

// Whether a session with these options remembers the server's certificate: tls=preferred
// over the network, with a file to remember it in.
bool remembersServerCertificate(std::string_view host, const TConnectionOptions& options);

// Before the library connects: the fingerprint of the certificate that the library must
// find in its TLS handshake, in the library's own form (empty: none to find, the server
// offers no TLS), or nothing when the session must not log in, with diagnostics told why.
// A first contact over TLS is remembered here, before the login.
std::optional<std::string> checkRememberedServer(std::string_view host,
                                                 const TConnectionOptions& options,
                                                 const TSessionDiagnostics& diagnostics);
