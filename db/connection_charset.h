// The connection's character set: the library must escape for the very character set
// that the server reads statements in, or a trail byte of 0x5C in a multi-byte
// character can end a literal. A server may switch the connection after the handshake
// (init_connect, or a server that ignores the client's choice), so the session checks
// the outcome on the connection itself.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <mysql.h>

#include "db/connection_options.h"

// Asks for the character set in the handshake, so that a server that honours it needs
// no further statement.
void applyCharsetOption(MYSQL* handle, const std::string& charset);

// After connecting: true when the library and the server's character_set_client,
// character_set_connection and character_set_results all are charset. When the
// server disagrees the session sets it once with SET NAMES, which the library follows
// through session tracking, and checks again. False means no value may be escaped on
// this connection, and diagnostics has been told why.
bool establishCharsetAgreement(MYSQL* handle, const std::string& charset,
                               const TSessionDiagnostics& diagnostics);

// A character set other than UTF-8 that a connection may use, and the iconv encoding in
// which the program's UTF-8 text travels on it.
struct TLegacyCharset {
    std::string_view name; // as the server names it
    std::string_view encoding;
};

// Every such set that the session offers. The C library's tables and the server's own
// differ here and there (iconv's Shift_JIS sends ¥ as 0x5C, which the server reads as a
// backslash), so a value holding any character beyond ASCII is sent only once the
// server has read its bytes back as the very characters typed (serverReadsAs).
std::span<const TLegacyCharset> legacyCharsets();

// The encoding for a connection of this character set: empty for the UTF-8 character
// sets, which need no conversion; nothing for a set that is not offered. GBK bytes that
// old software stored in latin1 columns cannot be searched as latin1: the server
// compares them byte by byte, folding letter case and matching across characters, so
// such a log is converted on the server (see doc/character-sets.md).
std::optional<std::string> clientEncodingForCharset(std::string_view charset);

// True when the server, reading encoded as text of charset, finds the characters of
// utf8 and nothing else. Asked on the connection itself, in ASCII alone; false also when
// the question fails, and diagnostics is told why.
bool serverReadsAs(MYSQL* handle, const std::string& charset, std::string_view encoded,
                   std::string_view utf8, const TSessionDiagnostics& diagnostics);
