// The query session: one connection to a MySQL server with the stored result of its
// last statement and a forward cursor over it. Every failure shows in a result
// (false, -1 or an empty text); the session raises nothing of its own.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "db/connection_options.h"
#include "db/connection_setup.h"
#include "db/mysql.h"
#include "db/session_stop.h"
#include "platform/charset_converter.h"
#include "platform/secret_text.h"
#include "platform/socket_deadline.h"

// Whether a session ever calls the client library's entry point of that name: the ones
// it needs to connect at all, and the ones it uses when they are there.
bool sessionCallsEntryPoint(std::string_view name);

class TMySQLClass {
  public:
    // Create: keeps the five values and connects at once; the outcome shows in Connected.
    // The password goes to the login alone: the session's copy (shared with the caller's
    // when the caller's shares its copies) and the library's are wiped once the login is
    // done, whatever its outcome.
    TMySQLClass(const std::string& host, const std::string& user,
                const platform::SecretText& password, const std::string& database,
                std::int32_t port);
    // The same with the port, socket, waits, encryption and character set of options;
    // diagnostics, when set, is told of every failure (the lines of a search never show
    // it) for as long as the session lives. stop, when given, may end the session from
    // another thread; it outlives the session.
    TMySQLClass(const std::string& host, const std::string& user,
                const platform::SecretText& password, const std::string& database,
                const TConnectionOptions& options, TSessionDiagnostics diagnostics = {},
                TSessionStop* stop = nullptr);
    // Destroy: frees the result and gives back the connection handle.
    ~TMySQLClass();

    TMySQLClass(const TMySQLClass&) = delete;
    TMySQLClass& operator=(const TMySQLClass&) = delete;

    // Texts in and out are UTF-8; on a connection of another character set the session
    // converts them (see clientEncodingForCharset).
    bool Connected();
    // Empty when the session is unconnected or the text cannot be escaped for this
    // connection; in the latter case the next Query gives -1, so that a statement built
    // around the empty text is never sent.
    std::string EscapeString(const std::string& text);
    // Rows in the stored result, rows affected, or -1.
    std::int32_t Query(const std::string& statement);
    // A listing's way to run a statement: its result is read row by row as the server
    // sends it (StreamNext) and never stored, so that memory does not grow with the
    // rows. False when unconnected, when the statement fails or when it gives no result
    // set. Eof, Next and First do not move over a streamed result.
    bool QueryStreamed(const std::string& statement);
    // Makes the streamed result's next row the current one; false after its last row or
    // once the stream broke off (StreamBroken).
    bool StreamNext();
    // The streamed result ended before its last row: the connection failed or a wait
    // ran out.
    bool StreamBroken() const { return FStreamBroken; }
    // Gives up a streamed result before its last row: the library would read the rest to
    // skip it, so the connection is cut first; the session is closed afterwards.
    void AbandonStream();
    // The time between the two does not count against the session's deadline (the
    // search_timeout of its options): the search waits for the user then, not the server.
    void PauseDeadline();
    void ResumeDeadline();
    bool Eof() const { return FEof; }
    void Next();
    std::string FieldByName(const std::string& name);
    // FieldByIndex without the copy, telling an SQL NULL from an empty value (nothing for
    // a NULL, a position out of range, or no current row) and keeping a value's zero
    // bytes; valid until the cursor moves or the result goes. A listing looks its
    // columns' positions up once, with FieldIndex.
    std::optional<std::string_view> FieldViewOrNullByIndex(std::int32_t position);
    // The same for several positions at once, into views: a listing reads every row so.
    void FieldViewsOrNullByIndex(std::span<const std::int32_t> positions,
                                 std::span<std::optional<std::string_view>> views);

    void First();
    std::int32_t FieldIndex(const std::string& name);
    std::string FieldByIndex(std::int32_t position);

  private:
    void Connect();
    // Zeroes the session's password and the library's copy of it.
    void WipePassword();
    bool CheckConnected();
    void FreeResult();
    // Runs statement after the checks that every statement passes; false when it was
    // not run or the server refused it.
    bool SendStatement(const std::string& statement);
    // Takes the library's result of the statement just run.
    void TakeResult(MYSQL_RES* result);
    void FetchRow(bool seek);
    // The current row's value at position up to its first zero byte; empty for an SQL
    // NULL, a position out of range or no current row.
    std::string_view FieldValue(std::int32_t position);
    void Reset();
    // Tells the diagnostics what the library said about the failed step.
    void ReportFailure(std::string_view step);
    // What EscapeString answers for a value it cannot escape for this connection; the
    // diagnostics are told why, unless it is empty (told already).
    std::string RefuseValue(const std::string& why);
    // Tells the diagnostics, once, that the search's deadline cut the connection.
    void TellDeadline();

    std::string FHost;
    std::string FUser;
    platform::SecretText FPassword;
    std::string FDatabase;
    std::int32_t FPort;
    TConnectionOptions FOptions;
    TSessionDiagnostics FDiagnostics;
    MYSQL* FHandle = nullptr;
    MYSQL_RES* FResult = nullptr;
    MYSQL_ROW FRow = nullptr;
    MYSQL_FIELD* FFields = nullptr;
    bool FConnected = false;
    std::int64_t FRowCount = 0;
    std::int32_t FFieldCount = 0;
    std::int64_t FRecNo = 0;
    bool FEof = true;
    bool FBof = true;
    // The row that the library's own cursor will fetch next, or -1 when unknown.
    std::int64_t FLibraryRecNo = -1;
    // Positions already looked up on the current result, by the name exactly as asked:
    // a listing asks for the same few names on every row. Emptied with the result.
    std::vector<std::pair<std::string, std::int32_t>> FFieldIndexCache;
    // Between UTF-8 and the connection's encoding; none on a UTF-8 connection.
    std::optional<platform::CharsetConverter> FConverter;
    // The current row's value lengths, once asked for; null before that.
    unsigned long* FRowLengths = nullptr;
    // The current row's values in UTF-8, converted when first asked for.
    std::vector<std::optional<std::string>> FConvertedRow;
    // An EscapeString since the last Query could not hand out its value.
    bool FValueUnsendable = false;
    // The result is the library's unbuffered one, read as it arrives.
    bool FStreamed = false;
    bool FStreamBroken = false;
    // Bounds the whole session, from the connect to the closing pings.
    std::unique_ptr<platform::SocketDeadline> FDeadline;
    bool FDeadlineTold = false;
    TSessionStop* FStop = nullptr;
    // What the library reads while it connects, as the session read it; closed with the
    // session, after the handle.
    TSealedFiles FSealedFiles;
    // For the host "localhost": the socket held as the session saw who listens there.
    std::optional<TLocalSocket> FLocalSocket;
    TServerReach FReach = TServerReach::network;
};
