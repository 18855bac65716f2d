#include "search_run.h"

#include <array>
#include <cstdint>

#include "db/mysqlclass.h"
#include "platform/integer_conversion.h"
#include "search/search_query.h"
#include "platform/visible_text.h"

namespace {

// A line shows a value up to its first zero byte, as the result lines always have, with
// its controls as signs, so that a value can never make a line of its own.
void appendShown(std::string& line, const std::optional<std::string_view>& value) {
    if (value) platform::appendVisibleValue(line, value->substr(0, value->find('\0')));
}

// Where the shown columns stand in the session's result, looked up once per result.
class TRowReader {
  public:
    TRowReader(TMySQLClass& session, bool advanced) : FSession(session) {
        FPositions.fill(-1);
        for (std::size_t i = 0; i < shownColumnCount(advanced); ++i)
            FPositions[i] = session.FieldIndex(std::string(ResultColumnNames[i]));
    }
    // The session's current row.
    const TResultRow& Read() {
        for (std::size_t i = 0; i < FPositions.size(); ++i)
            FRow.values[i] = FSession.FieldViewOrNullByIndex(FPositions[i]);
        return FRow;
    }

  private:
    TMySQLClass& FSession;
    std::array<std::int32_t, ResultColumnNames.size()> FPositions{};
    TResultRow FRow;
};

} // namespace

std::string FormatResultLine(const TResultRow& row, bool advanced) {
    // Built in one buffer: this runs once per listed row.
    std::string line;
    line.reserve(192);
    line += "日期：";
    appendShown(line, row[TResultColumn::time]);
    line += " - 机器名：";
    appendShown(line, row[TResultColumn::name]);
    if (advanced) {
        line += " - IP地址：";
        appendShown(line, row[TResultColumn::ip]);
        line += " - MAC地址：";
        appendShown(line, row[TResultColumn::mac]);
    }
    line += " - 网址：";
    appendShown(line, row[TResultColumn::url]);
    return line;
}

std::string FormatCountLine(std::int32_t count) {
    return "查询结果：" + std::to_string(count) + " 条";
}

void TLineSink::AddCount(std::int32_t count) {
    Add(FormatCountLine(count));
}

void TLineSink::AddRow(const TResultRow& row, bool advanced) {
    Add(FormatResultLine(row, advanced));
}

TSearchQuery BuildSearchQuery(const TSearchRequest& request, TMySQLClass& session) {
    return BuildSearchQuery(
        request, [&session](const std::string& value) { return session.EscapeString(value); });
}

TSearchOutcome RunSearch(const TSearchRequest& request, TLineSink& sink, const TNotify& notify) {
    TConnectionOptions options;
    options.port = SearchPort;
    return RunSearch(request, options, sink, notify);
}

TSearchOutcome RunSearch(const TSearchRequest& request, const TConnectionOptions& options,
                         TLineSink& sink, const TNotify& notify,
                         const TSessionDiagnostics& diagnostics) {
    TMySQLClass session(request.Host, request.User, request.Password, SearchDatabase, options,
                        diagnostics);
    TSearchOutcome outcome;

    outcome.connected = session.Connected();
    sink.Add(outcome.connected ? ConnectedLine : NotConnectedLine);
    sink.Flush();

    const TSearchQuery query = BuildSearchQuery(request, session);
    outcome.timeFilterRejected = query.TimeFilterRejected;
    if (query.TimeFilterRejected) {
        // The user may take a while to read it; the deadline is for the server.
        session.PauseDeadline();
        notify(TimeFilterNotice);
        session.ResumeDeadline();
    }

    outcome.count = session.Query(query.Text);
    // The statement is a select: a server that answers it without a result set (an OK
    // packet with some number of rows affected) has not answered it.
    if (outcome.count >= 0 && !session.HasResultSet()) {
        if (diagnostics)
            diagnostics("query", 0,
                        "the server answered the select without a result set (" +
                            std::to_string(outcome.count) + " rows affected)");
        outcome.count = -1;
    }
    if (outcome.count == -1)
        outcome.failedStep = outcome.connected ? TSearchStep::query : TSearchStep::connect;
    sink.AddCount(outcome.count);
    // A row limit that does not convert ends the search next, the closing pings on its way out.
    sink.Flush();

    TRowReader reader(session, request.Advanced);
    while (!session.Eof() && !sink.Stopped()) {
        // Converted for every line, as the box's text may only be judged once a row
        // needs it: an empty result never reports a bad row limit.
        if (outcome.rowsListed >= StrToInt(request.RowLimitText)) break;
        sink.AddRow(reader.Read(), request.Advanced);
        session.Next();
        ++outcome.rowsListed;
    }
    sink.Flush(); // the session's closing pings follow
    return outcome;
}
