// How a session reaches its server beyond host, user, password and database: the port or
// socket, how long each wait may last, encryption and the connection's character set.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

// Named as the MySQL clients name them.
enum class TTlsMode { disabled, preferred, required, verifyCa, verifyIdentity };

// How the host "localhost" is reached (--protocol): through the local socket unless TCP
// is asked for, as the mariadb client does; any other host is always reached over TCP.
enum class TProtocol { any, tcp, socket };

// What the library said when a step of a session failed: the step ("connect",
// "query", ...), its error number, the SQL state where the library told one, and its
// text. Given to the session when it is made. Whoever takes no SQL state is told the
// rest, and a diagnostic of the session's own comes without one.
class TSessionDiagnostics {
  public:
    using TTell = std::function<void(std::string_view step, unsigned int number,
                                     std::string_view sqlState, std::string_view text)>;

    TSessionDiagnostics() = default;
    template <class Tell>
    requires(!std::is_same_v<std::remove_cvref_t<Tell>, TSessionDiagnostics> &&
             std::is_invocable_v<Tell&, std::string_view, unsigned int, std::string_view,
                                 std::string_view>) TSessionDiagnostics(Tell tell)
        : FTell(std::move(tell)) {}
    template <class Tell>
    requires(!std::is_same_v<std::remove_cvref_t<Tell>, TSessionDiagnostics> &&
             std::is_invocable_v<Tell&, std::string_view, unsigned int, std::string_view> &&
             !std::is_invocable_v<Tell&, std::string_view, unsigned int, std::string_view,
                                  std::string_view>) TSessionDiagnostics(Tell tell)
        : FTell([told = std::move(tell)](std::string_view step, unsigned int number,
                                         std::string_view, std::string_view text) mutable {
              told(step, number, text);
          }) {}

    void operator()(std::string_view step, unsigned int number, std::string_view text) const {
        FTell(step, number, {}, text);
    }
    void operator()(std::string_view step, unsigned int number, std::string_view sqlState,
                    std::string_view text) const {
        FTell(step, number, sqlState, text);
    }
    explicit operator bool() const { return static_cast<bool>(FTell); }

  private:
    TTell FTell;
};

// How a diagnostic reads on record: "connect: 1045 Access denied for user ...", or
// "deadline: the search took longer ..." where the session gave up itself.
std::string sessionDiagnosticText(std::string_view step, unsigned int number,
                                  std::string_view text);

inline constexpr unsigned int DefaultConnectTimeout = 10;
inline constexpr unsigned int DefaultReadTimeout = 120;
inline constexpr unsigned int DefaultSearchTimeout = 600;
// A day. The library counts its waits in milliseconds in a signed 32-bit number: beyond
// about 24.8 days a wait would wrap round to a short one, or to none at all.
inline constexpr unsigned int MaxTimeoutSeconds = 86400;

struct TConnectionOptions {
    std::int32_t port = 3306;
    std::string socket; // for the host "localhost"; empty: the library's default
    TProtocol protocol = TProtocol::any;
    // In seconds; 0 leaves the library's own wait.
    unsigned int connectTimeout = DefaultConnectTimeout;
    unsigned int readTimeout = DefaultReadTimeout; // reading and writing alike
    // The whole session, from the connect to the closing pings; 0: no such bound. The
    // two waits above are per read: a server that sends a byte now and then never
    // meets them.
    unsigned int searchTimeout = DefaultSearchTimeout;
    TTlsMode tls = TTlsMode::preferred;
    std::string tlsCa;   // a CA file; empty: the system's trust store
    std::string tlsCert; // the client's certificate and its key; empty: none
    std::string tlsKey;
    // A PEM file with the server's RSA public key, pinned by the user: the SHA-256 login
    // methods then encrypt the password to it instead of asking the server for its key.
    std::string serverPublicKey;
    std::string charset = "utf8mb4";
    // The file of the servers' certificates remembered under tls=preferred; empty: none
    // is remembered or checked.
    std::string knownServers;
    // Why these options must not connect (a setting that must hold did not); empty: they
    // may. The session then fails before it reaches any server.
    std::string unusable;
};

// Whole seconds from 0 to MaxTimeoutSeconds, digits only; nothing otherwise.
std::optional<unsigned int> parseTimeoutSeconds(std::string_view text);
// A port from 1 to 65535, digits only; nothing otherwise.
std::optional<std::int32_t> parsePort(std::string_view text);
std::optional<TTlsMode> parseTlsMode(std::string_view text);
// tcp or socket, in any case, as the mariadb client reads --protocol; nothing otherwise.
std::optional<TProtocol> parseProtocol(std::string_view text);
const char* tlsModeName(TTlsMode mode);
// A character set name as the server spells them: letters, digits and underscores.
bool isCharsetName(std::string_view text);
