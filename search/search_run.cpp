#include "search_run.h"

#include <cstdint>

#include "db/mysqlclass.h"
#include "platform/integer_conversion.h"
#include "search/search_query.h"
#include "search/visible_text.h"

std::string FormatResultLine(TMySQLClass& session, bool advanced) {
    // Built in one buffer: this runs once per listed row. The fixed texts go in as they
    // are, the values with their controls shown as signs, so that a value can never make
    // a line of its own.
    static const std::string time = "time", name = "name", ip = "ip", mac = "mac", url = "url";
    std::string line;
    line.reserve(192);
    line += "日期：";
    appendVisibleValue(line, session.FieldViewByName(time));
    line += " - 机器名：";
    appendVisibleValue(line, session.FieldViewByName(name));
    if (advanced) {
        line += " - IP地址：";
        appendVisibleValue(line, session.FieldViewByName(ip));
        line += " - MAC地址：";
        appendVisibleValue(line, session.FieldViewByName(mac));
    }
    line += " - 网址：";
    appendVisibleValue(line, session.FieldViewByName(url));
    return line;
}

void TLineSink::AddRow(TMySQLClass& session, bool advanced) { Add(FormatResultLine(session, advanced)); }

std::string FormatCountLine(int count) {
    return "查询结果：" + std::to_string(count) + " 条";
}

void RunSearch(const TSearchRequest& request, TLineSink& sink, const TNotify& notify) {
    TConnectionOptions options;
    options.port = SearchPort;
    RunSearch(request, options, sink, notify);
}

void RunSearch(const TSearchRequest& request, const TConnectionOptions& options, TLineSink& sink,
               const TNotify& notify) {
    TMySQLClass session(request.Host, request.User, request.Password, SearchDatabase, options);
    std::int32_t written = 0;

    sink.Add(session.Connected() ? ConnectedLine : NotConnectedLine);
    sink.Flush();

    const TSearchQuery query = BuildSearchQuery(request, session);
    if (query.TimeFilterRejected) notify(TimeFilterNotice);

    std::int32_t count = session.Query(query.Text);
    // The statement is a select: a server that answers it without a result set (an OK
    // packet with some number of rows affected) has not answered it.
    if (count >= 0 && !session.HasResultSet()) count = -1;
    sink.Add(FormatCountLine(count));
    // A row limit that does not convert ends the search next, the closing pings on its way out.
    sink.Flush();

    while (!session.Eof() && !sink.Stopped()) {
        // Converted for every line, as the box's text may only be judged once a row
        // needs it: an empty result never reports a bad row limit.
        if (written >= StrToInt(request.RowLimitText)) break;
        sink.AddRow(session, request.Advanced);
        session.Next();
        ++written;
    }
    sink.Flush(); // the session's closing pings follow
}
