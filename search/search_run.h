// One search from its request to its lines: connect, build, run, count, list.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "db/connection_options.h"
#include "search/result_row.h"
#include "search/search_request.h"

// Where a search writes what it shows. A sink of lines (a terminal, a file) is given every
// line through Add: the connect line, then, once the last row has arrived, the count line
// and the result lines of the listed rows. A sink that takes rows (TakesRows) is given
// each listed row through AddRow while the result still arrives, then the count through
// AddCount: a sink of records for other programs writes them at once, the result pane
// puts its count line in front of their lines, or, for a failure, in their place.
class TLineSink {
  public:
    virtual ~TLineSink() = default;
    // One text line at the end.
    virtual void Add(const std::string& line) = 0;
    // Result lines, each ended by a line break (a line holds none of its own): a sink
    // that writes lines as they stand takes them in one piece; here each goes to Add,
    // until the sink stops.
    virtual void AddLines(std::string_view lines);
    // The count of every matching row, -1 for a failure; here its count line.
    virtual void AddCount(std::int32_t count);
    // True for a sink that takes each listed row as it arrives, before the count.
    virtual bool TakesRows() const { return false; }
    // One listed row, for a sink that takes rows; here its result line.
    virtual void AddRow(const TResultRow& row, bool advanced);
    // True once the sink can take no more (its output is gone, its memory exhausted): the
    // listing stops there.
    virtual bool Stopped() const { return false; }
    // The search is about to wait on the server (to run its statement, to close): a sink
    // that holds lines back hands them on here, so that a long wait, or a search killed
    // during one, does not keep or lose them.
    virtual void Flush() {}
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
    memory,  // the listing's lines outgrew the memory available
    output,  // a sink that takes rows could take no more, so the reading stopped
};

// What a search did, beyond its lines.
struct TSearchOutcome {
    bool connected = false;
    // As the count line shows it: -1 for a failure.
    std::int32_t count = -1;
    bool timeFilterRejected = false;
    std::int32_t rowsListed = 0;
    TSearchStep failedStep = TSearchStep::none;
};

// Runs the search into sink, reading the result as the server sends it: it counts every
// row and keeps only what it lists. The one error that leaves it is EConvertError for a
// row limit that is not a whole number, raised only when there is a row to list, once
// the count has been added; the session is closed by then.
TSearchOutcome RunSearch(const TSearchRequest& request, TLineSink& sink, const TNotify& notify);

// The same, reaching the server as options say (the window's own search takes the
// settings' choices); diagnostics, when set, is told why a step of the session failed.
TSearchOutcome RunSearch(const TSearchRequest& request, const TConnectionOptions& options,
                         TLineSink& sink, const TNotify& notify,
                         const TSessionDiagnostics& diagnostics = {});

class TMySQLClass;
struct TSearchQuery;

// The statement for request, escaping each value through the search's session.
TSearchQuery BuildSearchQuery(const TSearchRequest& request, TMySQLClass& session);
