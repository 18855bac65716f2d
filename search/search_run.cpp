#include "search_run.h"

#include <array>
#include <cstdint>

#include "db/mysqlclass.h"
#include "platform/integer_conversion.h"
#include "search/search_query.h"

namespace {

void appendShown(std::string& line, const std::optional<std::string_view>& value) {
    // A line shows a value up to its first zero byte, as the result lines always have.
    if (value) line += value->substr(0, value->find('\0'));
}

// Where the shown columns stand in the session's result, looked up once per result.
class TRowReader {
public:
    TRowReader(TMySQLClass& session, bool advanced) : FSession(session) {
        FPositions.fill(-1);
        for (std::size_t i = 0; i < ShownColumnCount(advanced); ++i)
            FPositions[i] = session.FieldIndex(std::string(ResultColumnNames[i]));
    }
    // The session's current row.
    const TResultRow& Read() {
        for (std::size_t i = 0; i < FPositions.size(); ++i)
            FRow.Values[i] = FSession.FieldViewOrNullByIndex(FPositions[i]);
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
    appendShown(line, row[rcTime]);
    line += " - 机器名：";
    appendShown(line, row[rcName]);
    if (advanced) {
        line += " - IP地址：";
        appendShown(line, row[rcIp]);
        line += " - MAC地址：";
        appendShown(line, row[rcMac]);
    }
    line += " - 网址：";
    appendShown(line, row[rcUrl]);
    return line;
}

std::string FormatCountLine(std::int32_t count) {
    return "查询结果：" + std::to_string(count) + " 条";
}

void TLineSink::AddCount(std::int32_t count) { Add(FormatCountLine(count)); }

void TLineSink::AddRow(const TResultRow& row, bool advanced) { Add(FormatResultLine(row, advanced)); }

TSearchQuery BuildSearchQuery(const TSearchRequest& request, TMySQLClass& session) {
    return BuildSearchQuery(request,
                            [&session](const std::string& value) { return session.EscapeString(value); });
}

TSearchOutcome RunSearch(const TSearchRequest& request, TLineSink& sink, const TNotify& notify) {
    TConnectionOptions options;
    options.port = SearchPort;
    return RunSearch(request, options, sink, notify);
}

TSearchOutcome RunSearch(const TSearchRequest& request, const TConnectionOptions& options,
                         TLineSink& sink, const TNotify& notify) {
    TMySQLClass session(request.Host, request.User, request.Password, SearchDatabase, options);
    TSearchOutcome outcome;

    outcome.Connected = session.Connected();
    sink.Add(outcome.Connected ? ConnectedLine : NotConnectedLine);
    sink.Flush();

    const TSearchQuery query = BuildSearchQuery(request, session);
    outcome.TimeFilterRejected = query.TimeFilterRejected;
    if (query.TimeFilterRejected) notify(TimeFilterNotice);

    outcome.Count = session.Query(query.Text);
    if (outcome.Count == -1) outcome.FailedStep = outcome.Connected ? ssQuery : ssConnect;
    sink.AddCount(outcome.Count);
    // A row limit that does not convert ends the search next, the closing pings on its way out.
    sink.Flush();

    TRowReader reader(session, request.Advanced);
    while (!session.Eof() && !sink.Stopped()) {
        // Converted for every line, as the box's text may only be judged once a row
        // needs it: an empty result never reports a bad row limit.
        if (outcome.RowsListed >= StrToInt(request.RowLimitText)) break;
        sink.AddRow(reader.Read(), request.Advanced);
        session.Next();
        ++outcome.RowsListed;
    }
    sink.Flush(); // the session's closing pings follow
    return outcome;
}
