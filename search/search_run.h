// One search from its request to its lines: connect, build, run, count, list.
#pragma once

#include <functional>
#include <string>

#include "db/connection_options.h"
#include "search/search_request.h"

class TMySQLClass;

// Where a search writes its lines: one operation, append a line at the end.
class TLineSink {
public:
    virtual ~TLineSink() = default;
    virtual void Add(const std::string& line) = 0;
    // One listed row; a sink that writes records instead of lines reads the session's
    // current row itself.
    virtual void AddRow(TMySQLClass& session, bool advanced);
    // True once the sink can take no more (its output is gone): the listing stops there.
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

// The result line for the session's current row, plain or advanced.
std::string FormatResultLine(TMySQLClass& session, bool advanced);

// The count line for a Query result.
std::string FormatCountLine(int count);

// Runs the search into sink. The one error that leaves it is EConvertError for a row
// limit that is not a whole number, raised only once there is a row to list; the
// session is closed by then.
void RunSearch(const TSearchRequest& request, TLineSink& sink, const TNotify& notify);

// The same, reaching the server as options say (the window's own search takes the
// settings' choices); diagnostics, when set, is told why a step of the session failed.
void RunSearch(const TSearchRequest& request, const TConnectionOptions& options, TLineSink& sink,
               const TNotify& notify, const TSessionDiagnostics& diagnostics = {});
