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
    static constexpr std::string_view CharsetQuery =
        "select @@character_set_client, @@character_set_connection, @@character_set_results";
    if (mysql::mysql_real_query(handle, CharsetQuery.data(), CharsetQuery.size()) == 0) {
        if (MYSQL_RES* result = mysql::mysql_store_result(handle)) {
            MYSQL_ROW row =
                mysql::mysql_num_fields(result) == 3 ? mysql::mysql_fetch_row(result) : nullptr;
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
    tell(diagnostics, handle,
         "no agreement on the character set " + charset + ": " + describe(sides));
    return false;
}

std::span<const TLegacyCharset> legacyCharsets() {
    // The server's sets that iconv knows, under iconv's names, and that keep every ASCII
    // byte as it is; latin1 is the server's cp1252. Left out: ucs2, utf16, utf16le and
    // utf32, in which ASCII takes more than a byte; swe7, whose letters take the places
    // of brackets and backslash; keybcs2, which iconv lacks; binary, which is no text.
    static constexpr TLegacyCharset Charsets[] = {
        {"armscii8", "ARMSCII-8"},
        {"ascii", "ASCII"},
        {"big5", "BIG5"},
        {"cp1250", "CP1250"},
        {"cp1251", "CP1251"},
        {"cp1256", "CP1256"},
        {"cp1257", "CP1257"},
        {"cp850", "CP850"},
        {"cp852", "CP852"},
        {"cp866", "CP866"},
        {"cp932", "CP932"},
        {"dec8", "DEC-MCS"},
        {"eucjpms", "EUC-JP-MS"},
        {"euckr", "EUC-KR"},
        {"gb2312", "GB2312"},
        {"gbk", "GBK"},
        {"geostd8", "GEORGIAN-PS"},
        {"greek", "ISO-8859-7"},
        {"hebrew", "ISO-8859-8"},
        {"hp8", "HP-ROMAN8"},
        {"koi8r", "KOI8-R"},
        {"koi8u", "KOI8-U"},
        {"latin1", "CP1252"},
        {"latin2", "ISO-8859-2"},
        {"latin5", "ISO-8859-9"},
        {"latin7", "ISO-8859-13"},
        {"macce", "MAC-CENTRALEUROPE"},
        {"macroman", "MACINTOSH"},
        {"sjis", "CP932"},
        {"tis620", "TIS-620"},
        {"ujis", "EUC-JP"},
    };
    return Charsets;
}

std::optional<std::string> clientEncodingForCharset(std::string_view charset) {
    const std::string name = canonicalCharset(charset);
    if (name == "utf8mb3" || name == "utf8mb4") return std::string();
    for (const TLegacyCharset& set : legacyCharsets())
        if (name == set.name) return std::string(set.encoding);
    return std::nullopt;
}

namespace {

std::string hexOf(std::string_view bytes) {
    static constexpr char HexDigits[] = "0123456789ABCDEF";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        hex += HexDigits[c >> 4];
        hex += HexDigits[c & 15];
    }
    return hex;
}

} // namespace

bool serverReadsAs(MYSQL* handle, const std::string& charset, std::string_view encoded,
                   std::string_view utf8, const TSessionDiagnostics& diagnostics) {
    // The name goes into the statement; the options only ever hold such names.
    if (!isCharsetName(charset)) return false;
    // The bytes as the server reads a literal of the connection's set, turned into
    // UTF-8 and shown in hexadecimal: the question and its answer are plain ASCII.
    const std::string question = "select hex(convert(cast(x'" + hexOf(encoded) +
                                 "' as char character set " + charset + ") using utf8mb4))";
    std::string answer;
    bool answered = false;
    if (mysql::mysql_real_query(handle, question.data(), question.size()) == 0) {
        if (MYSQL_RES* result = mysql::mysql_store_result(handle)) {
            MYSQL_ROW row =
                mysql::mysql_num_fields(result) == 1 ? mysql::mysql_fetch_row(result) : nullptr;
            if (row != nullptr && row[0] != nullptr) {
                answer = row[0];
                answered = true;
            }
            mysql::mysql_free_result(result);
        }
    }
    if (!answered) {
        tell(diagnostics, handle, "the server did not say how it reads a value in " + charset);
        return false;
    }
    if (answer == hexOf(utf8)) return true;
    if (diagnostics)
        diagnostics("charset", 0,
                    "the server reads the value in " + charset + " as other characters (UTF-8 " +
                        answer + " for " + hexOf(utf8) + "); it is not sent");
    return false;
}
