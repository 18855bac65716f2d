// One search from its request to its lines: connect, build, run, count, list.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "db/connection_options.h"
#include "search/result_row.h"
#include "search/search_request.h"

// Where a search writes what it shows. Every sink takes the search's rows: the connect
// line through Add, then each listed row through AddRow while the result still arrives,
// then the count through AddCount. Where the server counts the matches before the
// listing, AddCountAhead tells the count first; AddCount still ends the listing, with -1
// when it broke off. A sink of records for other programs writes them at once; the
// result pane shows the count line in front of their lines, or, for a failure, in their
// place; the lines format (TLineListing) writes the count line and then the lines.
class TLineSink {
  public:
    virtual ~TLineSink() = default;
    // One text line at the end: the connect line.
    virtual void Add(const std::string& line) = 0;
    // The count of every match, before the first listed row.
    virtual void AddCountAhead(std::int32_t count) { static_cast<void>(count); }
    // One listed row, as it arrives.
    virtual void AddRow(const TResultRow& row, bool advanced) = 0;
    // The count of every matching row once the listing has ended, -1 for a failure; no
    // row given before a -1 may show.
    virtual void AddCount(std::int32_t count) = 0;
    // True once the sink can take no more (its output is gone, its memory exhausted): the
    // listing stops there.
    virtual bool Stopped() const { return false; }
    // Why it stopped: its memory (or the disk it keeps lines on) ran out, not its output.
    virtual bool OutOfSpace() const { return false; }
    // The search is about to wait on the server (to run its statement, to close): a sink
    // that holds lines back hands them on here, so that a long wait, or a search killed
    // during one, does not keep or lose them.
    virtual void Flush() {}
};

// The lines format over the rows: the count line comes before the lines and shows -1,
// with none of them, for a listing that broke off, so each line waits until the listing
// has ended. Past 256 KiB they wait in a temporary file instead of in memory, so that
// memory stays flat however many rows are listed.
class TLineListing : public TLineSink {
  public:
    // Where the waiting lines ran out of room, if they did.
    enum class TShortage {
        none,
        memory,        // no temporary file could be made, and memory ran out
        temporaryFile, // the temporary file could not take them (a full disk)
        readBack,      // the temporary file did not give them back
    };

    TLineListing();
    ~TLineListing() override;
    void AddRow(const TResultRow& row, bool advanced) final;
    void AddCount(std::int32_t count) final;
    bool Stopped() const final { return OutOfSpace() || OutputStopped(); }
    bool OutOfSpace() const final { return FShortage != TShortage::none; }
    TShortage Shortage() const { return FShortage; }

  protected:
    // Result lines, each ended by a line break (a line holds none of its own): a sink
    // that writes lines as they stand takes them in one piece; here each goes to Add,
    // until the sink stops.
    virtual void AddLines(std::string_view lines);
    // The output can take no more.
    virtual bool OutputStopped() const { return false; }

  private:
    class TKeptLines;
    std::unique_ptr<TKeptLines> FKept;
    TShortage FShortage = TShortage::none;
};

// Shows a text to the user and returns once it has been dismissed.
using TNotify = std::function<void(const std::string& text)>;

inline constexpr const char* SearchDatabase = "ie";
inline constexpr int SearchPort = 3306;
inline constexpr const char* ConnectedLine = "连接成功";
inline constexpr const char* NotConnectedLine = "连接失败";
inline constexpr const char* TimeFilterNotice = "输入有误，请看说明";

// The result line of a row, plain or advanced: the lines format, written in one place,
// appended to text.
void AppendResultLine(std::string& text, const TResultRow& row, bool advanced);
std::string FormatResultLine(const TResultRow& row, bool advanced);

// The count line for a Query result.
std::string FormatCountLine(std::int32_t count);

// The step at which a search gave up, for whoever explains a failure.
enum class TSearchStep {
    none,    // nothing failed: the count is 0 or more
    connect, // no connection stood, so nothing was run
    query,   // the statement failed or gave no result
    rows,    // the result broke off before its last row
    memory,  // the listing's lines outgrew the memory (or temporary space) available
    output,  // the sink could take no more, so the reading stopped
};

// Why a search failed, as the library or the search told it: the step ("connect",
// "query", "deadline", ...), the library's number (0 where the search itself gave up),
// the SQL state where the server sent one, and the text.
struct TFailureReason {
    std::string step;
    unsigned int number = 0;
    std::string sqlState;
    std::string text;
    bool empty() const { return step.empty(); }
};

// Diagnostics that keep the reason of a failure in reason as the session tells it, then
// pass each on to diagnostics: the first failure told, unless the deadline cut the session
// (the library's own word for that cut, a read or a TLS error, would mislead). What the
// session saw of a local socket's listener is told on every connection through one: a
// note, no failure.
TSessionDiagnostics KeepingReason(TFailureReason& reason, const TSessionDiagnostics& diagnostics);

// How a reason reads on one line: "connect: 1045 (28000) Access denied for user ...",
// or without a number where the library gave none: "deadline: the search took longer ...".
std::string FailureReasonText(const TFailureReason& reason);

// What a search did, beyond its lines.
struct TSearchOutcome {
    bool connected = false;
    // As the count line shows it: -1 for a failure.
    std::int32_t count = -1;
    bool timeFilterRejected = false;
    std::int32_t rowsListed = 0;
    TSearchStep failedStep = TSearchStep::none;
    // Empty unless the search failed and something said why.
    TFailureReason reason;
};

// Runs the search into sink. Unless every row is listed, the server counts the matches
// and sends only the listed rows, both from one view of the table; every row is one
// pass over the result, counted as it arrives. The one error that leaves it is EConvertError for a
// row limit that is not a whole number, raised only when there is a row to list, once
// the count has been added; the session is closed by then.
TSearchOutcome RunSearch(const TSearchRequest& request, TLineSink& sink, const TNotify& notify);

class TSessionStop;

// The same, reaching the server as options say (the window's own search takes the
// settings' choices); diagnostics, when set, is told why a step of the session failed.
// stop, when given, may end the search from another thread: its connection is cut, and
// the search ends as one that failed or broke off there, with the reason "stop".
TSearchOutcome RunSearch(const TSearchRequest& request, const TConnectionOptions& options,
                         TLineSink& sink, const TNotify& notify,
                         const TSessionDiagnostics& diagnostics = {}, TSessionStop* stop = nullptr);

// The reason a search that was stopped gives.
inline constexpr const char* StoppedStep = "stop";

class TMySQLClass;
struct TSearchQuery;

// The statement for request, escaping each value through the search's session.
TSearchQuery BuildSearchQuery(const TSearchRequest& request, TMySQLClass& session);

// The same, with the notice of a time filter it could not read shown through notify.
TSearchQuery BuildNoticedQuery(const TSearchRequest& request, TMySQLClass& session,
                               const TNotify& notify);
