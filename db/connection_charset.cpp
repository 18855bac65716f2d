#include "connection_charset.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "db/mysql.h"

namespace {

std::string lowerCase(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

// utf8 is the server's older name for utf8mb3; either side may use either.
std::string canonicalCharset(std::string_view name) {
    std::string lower = lowerCase(name);
    return lower == "utf8" ? "utf8mb3" : lower;
}

// What the session found, and the library's own reason when a call failed (a wait that
// ran out, say, rather than a server that refused).
void tell(const TSessionDiagnostics& diagnostics, MYSQL* handle, std::string_view text) {
    if (!diagnostics) return;
    const unsigned int number = mysql::mysql_errno(handle);
    std::string told(text);
    if (number != 0 && mysql::ClientEntryPointPresent(mysql::mysql_error))
        if (const char* reason = mysql::mysql_error(handle); reason != nullptr && *reason != '\0')
            told += std::string(" (") + reason + ")";
    diagnostics("charset", number, told);
}

// The server's three character sets of the connection and the library's own, or an
// empty text where one could not be read.
struct TCharsetSides {
    std::array<std::string, 3> server;
    std::string library;
};

TCharsetSides readCharsetSides(MYSQL* handle) {
    TCharsetSides sides;
    static constexpr std::string_view check =
        "select @@character_set_client, @@character_set_connection, @@character_set_results";
    if (mysql::mysql_real_query(handle, check.data(), check.size()) == 0) {
        if (MYSQL_RES* result = mysql::mysql_store_result(handle)) {
            MYSQL_ROW row = mysql::mysql_num_fields(result) == 3 ? mysql::mysql_fetch_row(result)
                                                                 : nullptr;
            for (std::size_t i = 0; row != nullptr && i < sides.server.size(); ++i)
                if (row[i] != nullptr) sides.server[i] = row[i];
            mysql::mysql_free_result(result);
        }
    }
    if (const char* name = mysql::mysql_character_set_name(handle)) sides.library = name;
    return sides;
}

bool serverAgrees(const TCharsetSides& sides, const std::string& wanted) {
    return std::all_of(sides.server.begin(), sides.server.end(),
                       [&](const std::string& name) { return canonicalCharset(name) == wanted; });
}

std::string describe(const TCharsetSides& sides) {
    return "the server reads " + sides.server[0] + ", converts to " + sides.server[1] +
           ", answers in " + sides.server[2] + "; the library escapes for " + sides.library;
}

} // namespace

void applyCharsetOption(MYSQL* handle, const std::string& charset) {
    // Without the entry point the handshake carries the library's default; the check
    // after connecting still decides.
    if (mysql::ClientEntryPointPresent(mysql::mysql_options))
        mysql::mysql_options(handle, MYSQL_SET_CHARSET_NAME, charset.c_str());
}

bool establishCharsetAgreement(MYSQL* handle, const std::string& charset,
                               const TSessionDiagnostics& diagnostics) {
    // The name goes into a statement below; the options only ever hold such names.
    if (!isCharsetName(charset)) return false;
    const std::string wanted = canonicalCharset(charset);
    TCharsetSides sides = readCharsetSides(handle);
    if (!serverAgrees(sides, wanted)) {
        const std::string setNames = "SET NAMES " + charset;
        if (mysql::mysql_real_query(handle, setNames.data(), setNames.size()) != 0) {
            tell(diagnostics, handle, "SET NAMES " + charset + " failed");
            return false;
        }
        sides = readCharsetSides(handle);
    }
    if (serverAgrees(sides, wanted) && canonicalCharset(sides.library) == wanted) return true;
    tell(diagnostics, handle, "no agreement on the character set " + charset + ": " +
                              describe(sides));
    return false;
}

std::string clientEncodingForCharset(std::string_view charset) {
    const std::string name = canonicalCharset(charset);
    if (name == "utf8mb3" || name == "utf8mb4") return {};
    // The server's names where iconv's differ or mean something else; the rest are
    // handed to iconv upper-cased, which knows most of them by the same name.
    static constexpr std::pair<std::string_view, std::string_view> names[] = {
        {"latin1", "CP1252"},    {"sjis", "CP932"},       {"ujis", "EUC-JP"},
        {"eucjpms", "EUC-JP-MS"}, {"euckr", "EUC-KR"},     {"koi8r", "KOI8-R"},
        {"koi8u", "KOI8-U"},     {"latin2", "ISO-8859-2"}, {"latin5", "ISO-8859-9"},
        {"latin7", "ISO-8859-13"}, {"greek", "ISO-8859-7"}, {"hebrew", "ISO-8859-8"},
        {"macroman", "MACINTOSH"}, {"tis620", "TIS-620"}, {"armscii8", "ARMSCII-8"},
    };
    for (const auto& [server, iconvName] : names)
        if (name == server) return std::string(iconvName);
    std::string upper = name;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return upper;
}
