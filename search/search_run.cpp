#include "search_run.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <exception>
#include <new>
#include <optional>
#include <span>
#include <vector>

#include "db/mysqlclass.h"
#include "platform/integer_conversion.h"
#include "platform/visible_text.h"
#include "search/search_query.h"

namespace {

// A line shows the whole value, with its controls (a zero byte among them) as signs, so
// that a value can never make a line of its own nor hide what follows it.
void appendShown(std::string& line, const std::optional<std::string_view>& value) {
    if (value) platform::appendVisibleValue(line, *value);
}

// Where the shown columns stand in the session's result, looked up once per result.
class TRowReader {
  public:
    TRowReader(TMySQLClass& session, bool advanced)
        : FSession(session), FShownCount(shownColumnCount(advanced)) {
        FPositions.fill(-1);
        for (std::size_t i = 0; i < FShownCount; ++i)
            FPositions[i] = session.FieldIndex(std::string(ResultColumnNames[i]));
    }
    // The session's current row; the columns not shown stay without a value.
    const TResultRow& Read() {
        FSession.FieldViewsOrNullByIndex(std::span(FPositions).first(FShownCount),
                                         std::span(FRow.values).first(FShownCount));
        return FRow;
    }

  private:
    TMySQLClass& FSession;
    std::size_t FShownCount;
    std::array<std::int32_t, ResultColumnNames.size()> FPositions{};
    TResultRow FRow;
};

// The result lines of the listed rows, kept until the count line has gone to a sink of
// lines. In chunks of a mebibyte: a buffer that grew by doubling would copy the listing
// again and again and, at its peak, hold it twice. A chunk holds its lines as a sink
// writes them, each ended by a line break, so that it goes on in one piece.
class TKeptLines {
  public:
    // False once the lines have outgrown the memory available: then nothing stays kept,
    // so that the search can end with its usual failure instead of the process.
    bool Keep(const TResultRow& row, bool advanced) {
        try {
            FLine.clear();
            AppendResultLine(FLine, row, advanced);
            FLine += '\n';
            if (FChunks.empty() || FChunks.back().text.size() + FLine.size() > ChunkBytes) {
                FChunks.emplace_back();
                FChunks.back().text.reserve(std::max(ChunkBytes, FLine.size()));
            }
            TChunk& chunk = FChunks.back();
            chunk.text += FLine;
            ++chunk.lines;
            return true;
        } catch (const std::bad_alloc&) {
            std::vector<TChunk>().swap(FChunks);
            std::string().swap(FLine);
            return false;
        }
    }
    // Adds the kept lines to sink, a chunk at a time, as far as it takes them; gives how
    // many lines it took.
    std::int32_t HandTo(TLineSink& sink) {
        std::int32_t handed = 0;
        for (TChunk& chunk : FChunks) {
            if (sink.Stopped()) break;
            sink.AddLines(chunk.text);
            handed += chunk.lines;
            std::string().swap(chunk.text); // what has gone on needs no memory
        }
        return handed;
    }

  private:
    static constexpr std::size_t ChunkBytes = 1 << 20;
    struct TChunk {
        std::string text;
        std::int32_t lines = 0;
    };
    std::vector<TChunk> FChunks;
    std::string FLine;
};

// What reading a streamed result to its end gave.
struct TListing {
    std::int64_t rows = 0;
    std::int32_t listed = 0;
    // The row limit did not convert: raised once the count has been added.
    std::exception_ptr badRowLimit;
    // The kept lines outgrew the memory available: the reading stopped there.
    bool outOfMemory = false;
    // A sink of records could write no more: nothing read after it could show.
    bool outputGone = false;
};

// Reads the session's streamed result to its end: every row is counted, and up to the
// row limit they go to the sink, or are kept as lines for a sink of lines.
TListing listRows(TMySQLClass& session, const TSearchRequest& request, TLineSink& sink,
                  TKeptLines& kept) {
    TListing listing;
    TRowReader reader(session, request.Advanced);
    const bool takesRows = sink.TakesRows();
    std::optional<std::int32_t> rowLimit;
    while (session.StreamNext()) {
        ++listing.rows;
        if (sink.Stopped()) {
            // The lines' count comes before them and so needs every row; records have
            // nowhere left to go.
            if (!takesRows) continue;
            listing.outputGone = true;
            break;
        }
        // Converted once, at the first row there is to list: an empty result never
        // reports a bad row limit.
        if (!rowLimit) {
            try {
                rowLimit = strToInt(request.RowLimitText);
            } catch (const EConvertError&) {
                listing.badRowLimit = std::current_exception();
                rowLimit = 0;
            }
        }
        if (listing.listed >= *rowLimit) continue;
        if (takesRows)
            sink.AddRow(reader.Read(), request.Advanced);
        else if (!kept.Keep(reader.Read(), request.Advanced)) {
            listing.outOfMemory = true;
            break;
        }
        ++listing.listed;
    }
    return listing;
}

std::int32_t low32(std::int64_t value) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

} // namespace

void AppendResultLine(std::string& text, const TResultRow& row, bool advanced) {
    text += "日期：";
    appendShown(text, row[TResultColumn::time]);
    text += " - 机器名：";
    appendShown(text, row[TResultColumn::name]);
    if (advanced) {
        text += " - IP地址：";
        appendShown(text, row[TResultColumn::ip]);
        text += " - MAC地址：";
        appendShown(text, row[TResultColumn::mac]);
    }
    text += " - 网址：";
    appendShown(text, row[TResultColumn::url]);
}

std::string FormatResultLine(const TResultRow& row, bool advanced) {
    std::string line;
    line.reserve(192);
    AppendResultLine(line, row, advanced);
    return line;
}

std::string FormatCountLine(std::int32_t count) {
    return "查询结果：" + std::to_string(count) + " 条";
}

void TLineSink::AddCount(std::int32_t count) {
    Add(FormatCountLine(count));
}

void TLineSink::AddLines(std::string_view lines) {
    std::string line;
    for (std::size_t start = 0; start < lines.size() && !Stopped();) {
        const std::size_t end = lines.find('\n', start);
        line.assign(lines.substr(start, end - start));
        Add(line);
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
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

    TKeptLines kept;
    TListing listing;
    if (session.QueryStreamed(query.Text)) {
        listing = listRows(session, request, sink, kept);
        if (listing.outputGone || listing.outOfMemory) session.AbandonStream();
        if (listing.outputGone)
            outcome.failedStep = TSearchStep::output;
        else if (listing.outOfMemory)
            outcome.failedStep = TSearchStep::memory;
        else if (session.StreamBroken())
            outcome.failedStep = TSearchStep::rows;
        else
            outcome.count = low32(listing.rows);
    } else {
        outcome.failedStep = outcome.connected ? TSearchStep::query : TSearchStep::connect;
    }

    // The server has said all it will: writing the count and the kept lines waits on
    // whoever reads them (a pager the user has not looked at yet), and the deadline is
    // for the server.
    session.PauseDeadline();
    sink.AddCount(outcome.count);
    if (sink.TakesRows())
        outcome.rowsListed = listing.listed;
    else if (outcome.failedStep == TSearchStep::none) // no line of a broken result is shown
        outcome.rowsListed = kept.HandTo(sink);
    sink.Flush();
    session.ResumeDeadline(); // the session's closing pings follow
    if (listing.badRowLimit && outcome.failedStep == TSearchStep::none)
        std::rethrow_exception(listing.badRowLimit);
    return outcome;
}
