// The connection's character set: the library must escape for the very character set
// that the server reads statements in, or a trail byte of 0x5C in a multi-byte
// character can end a literal. A server may switch the connection after the handshake
// (init_connect, or a server that ignores the client's choice), so the session checks
// the outcome on the connection itself.
#pragma once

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

// The encoding in which the program's UTF-8 text travels on a connection of this
// character set, by its iconv name; empty for the UTF-8 character sets, which need no
// conversion. GBK bytes that old software stored in latin1 columns cannot be searched
// as latin1: the server compares them byte by byte, folding letter case and matching
// across characters, so such a log is converted on the server (see the README).
std::string clientEncodingForCharset(std::string_view charset);
