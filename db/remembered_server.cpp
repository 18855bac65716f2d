#include "remembered_server.h"

#include <errmsg.h>

#include "platform/known_servers.h"
#include "platform/tls_probe.h"

namespace {

constexpr std::int32_t DefaultPort = 3306;

void refuse(const TSessionDiagnostics& diagnostics, const std::string& text) {
    if (diagnostics)
        diagnostics(RememberedServerStep, CR_SSL_CONNECTION_ERROR, "TLS/SSL error: " + text);
}

std::string lowerCase(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

bool isHostText(std::string_view host) {
    if (host.empty() || host.size() > 255) return false;
    for (char c : host)
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7F || c == '[' || c == ']' || c == '/')
            return false;
    return true;
}

std::string howToAccept(const std::string& server) {
    return "navlook-search --forget-server " + server;
}

} // namespace

std::string rememberedServerName(std::string_view host, std::int32_t port) {
    const std::string lower = lowerCase(host);
    const bool ipv6 = lower.find(':') != std::string::npos;
    return (ipv6 ? "[" + lower + "]" : lower) + ":" + std::to_string(port);
}

std::optional<std::string> parseRememberedServer(std::string_view text) {
    std::string_view host = text;
    std::string_view port;
    if (text.starts_with("[")) {
        const std::size_t close = text.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        host = text.substr(1, close - 1);
        const std::string_view rest = text.substr(close + 1);
        if (!rest.empty()) {
            if (!rest.starts_with(":")) return std::nullopt;
            port = rest.substr(1);
            if (port.empty()) return std::nullopt;
        }
    } else if (const std::size_t colon = text.find(':');
               colon != std::string_view::npos &&
               text.find(':', colon + 1) == std::string_view::npos) {
        host = text.substr(0, colon);
        port = text.substr(colon + 1);
        if (port.empty()) return std::nullopt;
    }
    if (!isHostText(host)) return std::nullopt;
    std::int32_t number = DefaultPort;
    if (!port.empty()) {
        const std::optional<std::int32_t> parsed = parsePort(port);
        if (!parsed) return std::nullopt;
        number = *parsed;
    }
    return rememberedServerName(host, number);
}

bool remembersServerCertificate(std::string_view host, const TConnectionOptions& options) {
    return options.tls == TTlsMode::preferred && !options.knownServers.empty() && !host.empty() &&
           host != "localhost";
}

std::optional<std::string> checkRememberedServer(std::string_view host,
                                                 const TConnectionOptions& options,
                                                 const TSessionDiagnostics& diagnostics) {
    const std::string& file = options.knownServers;
    const std::string server = rememberedServerName(host, options.port);
    // A file that cannot be trusted is never passed over: it may hold this very server.
    const platform::KnownServers known = platform::readKnownServers(file);
    if (!known.problem.empty()) {
        refuse(diagnostics, "the file of remembered server certificates cannot be used: " +
                                known.problem + "; nothing was sent to " + server);
        return std::nullopt;
    }
    const auto found = known.fingerprints.find(server);
    const std::optional<std::string> remembered =
        found != known.fingerprints.end() ? std::optional(found->second) : std::nullopt;
    const platform::ServerTls tls =
        platform::probeServerTls(std::string(host), options.port, options.connectTimeout);
    switch (tls.kind) {
    case platform::ServerTls::Kind::unreachable:
        // The library would only wait as long again for the same silence; told as it tells
        // its own.
        if (diagnostics)
            diagnostics("connect", tls.connected ? CR_SERVER_LOST : CR_CONNECTION_ERROR,
                        tls.problem);
        return std::nullopt;
    case platform::ServerTls::Kind::failed:
        if (remembered) {
            refuse(diagnostics, "the certificate of " + server + ", remembered in " + file +
                                    ", could not be checked: " + tls.problem +
                                    "; nothing was sent to it");
            return std::nullopt;
        }
        // Nothing to hold it to: the library meets the same fault (a refused connection, an
        // error for a greeting) and says so in its own words.
        return std::string();
    case platform::ServerTls::Kind::noTls:
        if (remembered) {
            refuse(diagnostics,
                   "the server at " + server +
                       " offers no TLS now, but it offered TLS before, with the certificate "
                       "SHA256:" +
                       *remembered + " remembered in " + file +
                       "; someone may be answering in its place, so nothing was sent to it. If "
                       "its TLS was turned off on purpose, " +
                       howToAccept(server) +
                       " forgets it (a search there then goes in clear text)");
            return std::nullopt;
        }
        return std::string();
    case platform::ServerTls::Kind::certificate:
        break;
    }
    if (!remembered) {
        if (std::string why = platform::updateKnownServers(file, server, tls.sha256);
            !why.empty()) {
            refuse(diagnostics, "the certificate of " + server + " (SHA256:" + tls.sha256 +
                                    ") cannot be remembered: " + why + "; nothing was sent to it");
            return std::nullopt;
        }
    } else if (*remembered != tls.sha256) {
        refuse(diagnostics, "the server at " + server +
                                " shows the certificate SHA256:" + tls.sha256 +
                                ", not the one remembered in " + file + " (SHA256:" + *remembered +
                                "); someone may be answering in its place, so nothing was sent to "
                                "it. If its certificate was changed on purpose, " +
                                howToAccept(server) +
                                " forgets the old one, and the next search remembers the new one");
        return std::nullopt;
    }
    // The same certificate's SHA-1, which the library compares in its handshake: a server
    // put in its place after this look is refused there, before the login.
    return tls.sha1;
}
