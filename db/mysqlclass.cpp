#include "mysqlclass.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include <errmsg.h>

#include "db/connection_charset.h"
#include "db/connection_setup.h"
#include "platform/text.h"
#include "platform/visible_text.h"

namespace {

// The entry points without which a session does not even try to connect: the ones it
// calls, mysql_character_set_name among them, since the character set that the library
// escapes for is checked against the server's after connecting.
constexpr std::string_view RequiredEntryPoints[] = {"mysql_init",
                                                    "mysql_real_connect",
                                                    "mysql_ping",
                                                    "mysql_close",
                                                    "mysql_real_query",
                                                    "mysql_store_result",
                                                    "mysql_num_rows",
                                                    "mysql_num_fields",
                                                    "mysql_fetch_fields",
                                                    "mysql_data_seek",
                                                    "mysql_fetch_row",
                                                    "mysql_free_result",
                                                    "mysql_errno",
                                                    "mysql_field_count",
                                                    "mysql_affected_rows",
                                                    "mysql_real_escape_string",
                                                    "mysql_character_set_name"};

bool sessionEntryPointsPresent() {
    for (std::string_view name : RequiredEntryPoints)
        if (!mysql::ClientEntryPointPresent(name)) return false;
    return true;
}

// Beyond the ones above: used when the library has them.
constexpr std::string_view OptionalEntryPoints[] = {"mysql_options", "mysql_error",
                                                    "mysql_fetch_lengths", "mysql_sqlstate"};

// Every diagnostic as one line of visible text: the library's texts carry what the server
// (or whoever answers in its place) wrote, escape sequences and line ends included.
TSessionDiagnostics visibleDiagnostics(TSessionDiagnostics diagnostics) {
    if (!diagnostics) return diagnostics;
    return [told = std::move(diagnostics)](std::string_view step, unsigned int number,
                                           std::string_view sqlState, std::string_view text) {
        told(step, number, platform::visibleDiagnostic(sqlState),
             platform::visibleDiagnostic(text));
    };
}

std::int32_t low32(std::uint64_t value) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

} // namespace

bool sessionCallsEntryPoint(std::string_view name) {
    for (std::string_view optional : OptionalEntryPoints)
        if (name == optional) return true;
    for (std::string_view required : RequiredEntryPoints)
        if (name == required) return true;
    return false;
}

TMySQLClass::TMySQLClass(const std::string& host, const std::string& user,
                         const platform::SecretText& password, const std::string& database,
                         std::int32_t port)
    : FHost(host), FUser(user), FPassword(password), FDatabase(database), FPort(port) {
    FOptions.port = port;
    Connect();
}

TMySQLClass::TMySQLClass(const std::string& host, const std::string& user,
                         const platform::SecretText& password, const std::string& database,
                         const TConnectionOptions& options, TSessionDiagnostics diagnostics,
                         TSessionStop* stop)
    : FHost(host), FUser(user), FPassword(password), FDatabase(database), FPort(options.port),
      FOptions(options), FDiagnostics(visibleDiagnostics(std::move(diagnostics))), FStop(stop) {
    Connect();
}

TMySQLClass::~TMySQLClass() {
    FreeResult();
    CheckConnected();
    // From here on nothing waits on the server, and the socket is about to be closed:
    // the timer must not touch its number again.
    if (FStop != nullptr && FDeadline) FStop->Detach();
    FDeadline.reset();
    // A handle whose login failed or whose connection was lost still holds memory and
    // possibly a socket; it goes back to the library like a live one.
    if (FHandle == nullptr) return;
    releaseConnectionOptions(FHandle, FOptions);
    mysql::mysql_close(FHandle);
}

void TMySQLClass::WipePassword() {
    FPassword.wipe();
    // After a login the library keeps its own copy for a reconnect, which the session
    // never asks for, until the handle is closed (mysql_real_connect in mariadb_lib.c).
    // After a failed one it has freed its copy already, without wiping it.
    if (FHandle != nullptr && FHandle->passwd != nullptr)
        platform::wipeBytes(FHandle->passwd, std::strlen(FHandle->passwd));
}

void TMySQLClass::Reset() {
    FResult = nullptr;
    FRow = nullptr;
    FFields = nullptr;
    FRowCount = 0;
    FFieldCount = 0;
    FRecNo = 0;
    FEof = true;
    FBof = true;
    FLibraryRecNo = -1;
    FFieldIndexCache.clear();
    FConvertedRow.clear();
    FRowLengths = nullptr;
    FStreamed = false;
    FStreamBroken = false;
}

void TMySQLClass::Connect() {
    FConnected = false;
    // Every way out of the connect, from here on, wipes the password.
    struct TWipeWhenDone {
        TMySQLClass& session;
        ~TWipeWhenDone() { session.WipePassword(); }
    } wipeWhenDone{*this};
    FHandle = sessionEntryPointsPresent() ? mysql::mysql_init(nullptr) : nullptr;
    Reset();
    if (FHandle == nullptr) return;
    FDeadline = std::make_unique<platform::SocketDeadline>(FOptions.searchTimeout);
    if (FStop != nullptr) {
        FStop->Attach(*FDeadline);
        if (FStop->Stopped()) return;
    }
    // Who listens on the local socket decides what may be sent there; the library then
    // connects to the socket that was looked at, whatever becomes of its path meanwhile.
    if (reachesServerOverLocalSocket(FHost, FOptions) && FOptions.unusable.empty()) {
        FLocalSocket = checkLocalSocket(FOptions, FDiagnostics);
        FReach = FLocalSocket->reach;
    }
    if (!applyConnectionOptions(FHandle, FHost, FReach, FOptions, FSealedFiles, FDiagnostics)) {
        TellDeadline(); // a look at the server's TLS may have met it
        return;
    }
    const std::optional<std::string> encoding = clientEncodingForCharset(FOptions.charset);
    if (!encoding) {
        if (FDiagnostics)
            FDiagnostics("charset", 0,
                         "the character set " + FOptions.charset +
                             " is not one that the session converts to");
        return;
    }
    if (!encoding->empty()) {
        FConverter = platform::CharsetConverter::open(*encoding);
        if (!FConverter) {
            if (FDiagnostics)
                FDiagnostics("charset", 0,
                             "no converter between UTF-8 and " + *encoding +
                                 " for the character set " + FOptions.charset);
            return;
        }
    }
    applyCharsetOption(FHandle, FOptions.charset);
    // The library takes the socket only for the host "localhost".
    const char* socket = FLocalSocket && FLocalSocket->pinned ? FLocalSocket->pinned->path().c_str()
                         : FOptions.socket.empty()            ? nullptr
                                                              : FOptions.socket.c_str();
    if (mysql::mysql_real_connect(FHandle, FHost.c_str(), FUser.c_str(), FPassword.c_str(),
                                  FDatabase.c_str(), static_cast<unsigned int>(FPort), socket,
                                  connectFlags(FOptions)) == nullptr) {
        ReportFailure("connect");
        return;
    }
    // A connection on which escaping and reading could disagree counts as no connection:
    // nothing is escaped or sent on it.
    FConnected = connectionMeetsOptions(FHandle, FReach, FOptions, FDiagnostics) &&
                 establishCharsetAgreement(FHandle, FOptions.charset, FDiagnostics);
    if (!FConnected) TellDeadline();
}

bool TMySQLClass::CheckConnected() {
    if (!FConnected) return false;
    if (mysql::mysql_ping(FHandle) == 0) return true;
    if (mysql::mysql_ping(FHandle) != 0) {
        FConnected = false;
        ReportFailure("ping");
    }
    return FConnected;
}

bool TMySQLClass::Connected() {
    return CheckConnected();
}

void TMySQLClass::FreeResult() {
    if (FResult == nullptr) return;
    mysql::mysql_free_result(FResult);
    Reset();
}

bool TMySQLClass::SendStatement(const std::string& statement) {
    if (!CheckConnected()) return false;
    FreeResult();
    if (std::exchange(FValueUnsendable, false)) return false;
    std::optional<std::string> converted;
    if (FConverter) {
        converted = FConverter->fromUtf8(statement);
        if (!converted) {
            if (FDiagnostics)
                FDiagnostics("charset", 0,
                             "the statement holds characters that the character set " +
                                 FOptions.charset + " cannot hold; it is not sent");
            return false;
        }
    }
    const std::string& sent = converted ? *converted : statement;
    if (mysql::mysql_real_query(FHandle, sent.data(), sent.size()) != 0) {
        ReportFailure("query");
        return false;
    }
    return true;
}

void TMySQLClass::TakeResult(MYSQL_RES* result) {
    FResult = result;
    FFieldCount = static_cast<std::int32_t>(mysql::mysql_num_fields(FResult));
    FFields = mysql::mysql_fetch_fields(FResult);
}

std::int32_t TMySQLClass::Query(const std::string& statement) {
    if (!SendStatement(statement)) return -1;
    if (MYSQL_RES* result = mysql::mysql_store_result(FHandle)) {
        FRowCount = static_cast<std::int64_t>(mysql::mysql_num_rows(result));
        TakeResult(result);
        First();
        return low32(static_cast<std::uint64_t>(FRowCount));
    }
    if (mysql::mysql_errno(FHandle) != 0) {
        ReportFailure("query");
        return -1;
    }
    if (mysql::mysql_field_count(FHandle) != 0) return -1;
    return low32(mysql::mysql_affected_rows(FHandle));
}

bool TMySQLClass::QueryStreamed(const std::string& statement) {
    if (!SendStatement(statement)) return false;
    // A library without the unbuffered read still lists, from a stored result.
    const bool unbuffered = mysql::ClientEntryPointPresent(mysql::mysql_use_result);
    MYSQL_RES* result =
        unbuffered ? mysql::mysql_use_result(FHandle) : mysql::mysql_store_result(FHandle);
    if (result == nullptr) {
        if (mysql::mysql_errno(FHandle) != 0)
            ReportFailure("query");
        else if (FDiagnostics && mysql::mysql_field_count(FHandle) == 0)
            FDiagnostics("query", 0,
                         "the server answered the select without a result set (" +
                             std::to_string(mysql::mysql_affected_rows(FHandle)) +
                             " rows affected)");
        return false;
    }
    TakeResult(result);
    FStreamed = true;
    return true;
}

bool TMySQLClass::StreamNext() {
    if (!FStreamed || FStreamBroken) return false;
    FRow = mysql::mysql_fetch_row(FResult);
    FConvertedRow.clear();
    FRowLengths = nullptr;
    if (FRow != nullptr) return true;
    // The end of an unbuffered result and its breaking off look alike but for the error.
    if (mysql::mysql_errno(FHandle) != 0) {
        FStreamBroken = true;
        ReportFailure("fetch");
    }
    return false;
}

void TMySQLClass::AbandonStream() {
    if (!FStreamed) return;
    if (FDeadline) FDeadline->cut();
    FreeResult();
    FConnected = false;
}

void TMySQLClass::First() {
    if (FResult == nullptr || FStreamed) return;
    FRecNo = 0;
    FBof = false;
    FEof = FRowCount == 0;
    FetchRow(true);
}

void TMySQLClass::Next() {
    if (FResult == nullptr || FStreamed) return;
    if (FRecNo + 1 < FRowCount) {
        ++FRecNo;
        FetchRow(false);
    } else {
        FEof = true;
    }
}

void TMySQLClass::FetchRow(bool seek) {
    // The library's seek walks its row list from the first row, so seeking before every
    // fetch would make a listing quadratic. After a fetch its cursor already stands on
    // the following row, which is the one a Next wants.
    if (seek || FRecNo != FLibraryRecNo)
        mysql::mysql_data_seek(FResult, static_cast<unsigned long long>(FRecNo));
    FRow = mysql::mysql_fetch_row(FResult);
    FConvertedRow.clear();
    FRowLengths = nullptr;
    FLibraryRecNo = FRow != nullptr ? FRecNo + 1 : -1;
}

std::int32_t TMySQLClass::FieldIndex(const std::string& name) {
    if (FFields == nullptr) return -1;
    for (const auto& [asked, position] : FFieldIndexCache)
        if (asked == name) return position;
    const std::string wanted = platform::trimText(name);
    std::int32_t found = -1;
    for (std::int32_t i = 0; i < FFieldCount && found < 0; ++i) {
        const char* columnName = FFields[i].name;
        if (columnName != nullptr && platform::sameTextIgnoringCase(wanted, columnName)) found = i;
    }
    // Bounded, so that a caller trying many names cannot grow it without end.
    if (FFieldIndexCache.size() < 16) FFieldIndexCache.emplace_back(name, found);
    return found;
}

std::optional<std::string_view> TMySQLClass::FieldViewOrNullByIndex(std::int32_t position) {
    if (FRow == nullptr || position < 0 || position >= FFieldCount) return std::nullopt;
    const char* value = FRow[position];
    if (value == nullptr) return std::nullopt;
    // The whole value, zero bytes included, where the library tells its length: records
    // for other programs carry every byte that the server sent.
    if (FRowLengths == nullptr && mysql::ClientEntryPointPresent(mysql::mysql_fetch_lengths))
        FRowLengths = mysql::mysql_fetch_lengths(FResult);
    const std::string_view bytes = FRowLengths != nullptr
                                       ? std::string_view(value, FRowLengths[position])
                                       : std::string_view(value);
    if (!FConverter) return bytes;
    if (FConvertedRow.empty()) FConvertedRow.resize(static_cast<std::size_t>(FFieldCount));
    std::optional<std::string>& converted = FConvertedRow[static_cast<std::size_t>(position)];
    if (!converted) converted = FConverter->toUtf8Shown(bytes);
    return *converted;
}

void TMySQLClass::FieldViewsOrNullByIndex(std::span<const std::int32_t> positions,
                                          std::span<std::optional<std::string_view>> views) {
    if (FRow == nullptr || FConverter) {
        for (std::size_t i = 0; i < positions.size(); ++i)
            views[i] = FieldViewOrNullByIndex(positions[i]);
        return;
    }
    // Without a conversion each value is the row's own bytes, its length asked once a row.
    if (FRowLengths == nullptr && mysql::ClientEntryPointPresent(mysql::mysql_fetch_lengths))
        FRowLengths = mysql::mysql_fetch_lengths(FResult);
    for (std::size_t i = 0; i < positions.size(); ++i) {
        const std::int32_t position = positions[i];
        const char* value = position >= 0 && position < FFieldCount ? FRow[position] : nullptr;
        if (value == nullptr)
            views[i].reset();
        else if (FRowLengths != nullptr)
            views[i].emplace(value, FRowLengths[position]);
        else
            views[i].emplace(value);
    }
}

std::string_view TMySQLClass::FieldValue(std::int32_t position) {
    // The designed field text: the value up to its first zero byte, without asking the
    // library for lengths.
    if (!FConverter) {
        if (FRow == nullptr || position < 0 || position >= FFieldCount) return {};
        const char* value = FRow[position];
        return value != nullptr ? std::string_view(value) : std::string_view();
    }
    const std::string_view whole = FieldViewOrNullByIndex(position).value_or(std::string_view());
    return whole.substr(0, whole.find('\0'));
}

std::string TMySQLClass::FieldByIndex(std::int32_t position) {
    return std::string(FieldValue(position));
}

std::string TMySQLClass::FieldByName(const std::string& name) {
    return FieldByIndex(FieldIndex(name));
}

std::string TMySQLClass::RefuseValue(const std::string& why) {
    FValueUnsendable = true;
    if (!why.empty() && FDiagnostics) FDiagnostics("charset", 0, why + "; it is not sent");
    return {};
}

std::string TMySQLClass::EscapeString(const std::string& text) {
    if (!FConnected) return {};
    std::optional<std::string> encoded;
    if (FConverter) {
        encoded = FConverter->fromUtf8(text);
        if (!encoded)
            return RefuseValue("the character set " + FOptions.charset +
                               " cannot hold every character of the value '" + text + "'");
        // ASCII means the same on both sides (CharsetConverter::open); any other character
        // is sent only as the server itself reads it, even one that iconv turns into
        // ASCII (¥ into the backslash, in its Shift_JIS).
        const bool beyondAscii = std::any_of(
            text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
        // serverReadsAs has told why.
        if (beyondAscii && !serverReadsAs(FHandle, FOptions.charset, *encoded, text, FDiagnostics))
            return RefuseValue({});
    }
    const std::string& value = encoded ? *encoded : text;
    std::vector<char> buffer(value.size() * 2 + 1);
    unsigned long length = mysql::mysql_real_escape_string(
        FHandle, buffer.data(), value.data(), static_cast<unsigned long>(value.size()));
    // The library signals a failure with (unsigned long)-1; never read past what it wrote.
    if (length >= buffer.size())
        return RefuseValue("the client library could not escape the value '" + text + "' in " +
                           FOptions.charset);
    std::string escaped(buffer.data(), length);
    if (!FConverter) return escaped;
    // Query converts the whole statement back. The escaped bytes must come out of that
    // exactly as the library wrote them, or the escaping would not be the one sent.
    std::optional<std::string> utf8 = FConverter->toUtf8(escaped);
    if (!utf8 || FConverter->fromUtf8(*utf8) != escaped)
        return RefuseValue("the value '" + text +
                           "' would not keep its escaping in the character " + "set " +
                           FOptions.charset);
    return *utf8;
}

void TMySQLClass::ReportFailure(std::string_view step) {
    if (!FDiagnostics) return;
    const unsigned int number = mysql::mysql_errno(FHandle);
    // The library keeps a state for its own errors too (HY000, as the mariadb client shows).
    const char* state = number != 0 && mysql::ClientEntryPointPresent(mysql::mysql_sqlstate)
                            ? mysql::mysql_sqlstate(FHandle)
                            : nullptr;
    const std::string sqlState = state != nullptr ? state : "";
    if (number == CR_PLUGIN_NOT_ALLOWED) {
        FDiagnostics(step, number, sqlState, refusedLoginMethodReason(FReach, FOptions));
        return;
    }
    // mysql_error is not among the required entry points: without it the number must do.
    const char* text =
        mysql::ClientEntryPointPresent(mysql::mysql_error) ? mysql::mysql_error(FHandle) : nullptr;
    std::string told = text != nullptr ? text : "";
    // The library names the socket by the path it was given, the held one.
    if (FLocalSocket && FLocalSocket->pinned)
        if (const std::size_t at = told.find(FLocalSocket->pinned->path()); at != std::string::npos)
            told.replace(at, FLocalSocket->pinned->path().size(), FLocalSocket->path);
    FDiagnostics(step, number, sqlState, told);
    TellDeadline();
}

void TMySQLClass::PauseDeadline() {
    if (FDeadline) FDeadline->pause();
}

void TMySQLClass::ResumeDeadline() {
    if (FDeadline) FDeadline->resume();
}

void TMySQLClass::TellDeadline() {
    if (!FDiagnostics || !FDeadline || FDeadlineTold) return;
    if (FDeadline->expired()) {
        FDiagnostics("deadline", 0,
                     "the search took longer than its search_timeout of " +
                         std::to_string(FDeadline->seconds()) + " s; its connection was cut");
    } else {
        return;
    }
    FDeadlineTold = true;
}
