#include "search_run.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <cstdint>
#include <exception>
#include <new>
#include <optional>
#include <span>
#include <vector>

#include "db/mysqlclass.h"
#include "platform/integer_conversion.h"
#include "platform/spool_file.h"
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

// What reading a streamed result to its end gave.
struct TListing {
    std::int64_t rows = 0;
    std::int32_t listed = 0;
    // The sink could take no more: nothing read after it could show.
    bool sinkStopped = false;
};

// Reads the session's streamed result to its end: every row is counted, and up to
// rowLimit of them go to the sink.
TListing listRows(TMySQLClass& session, bool advanced, std::int32_t rowLimit, TLineSink& sink) {
    TListing listing;
    TRowReader reader(session, advanced);
    while (session.StreamNext()) {
        ++listing.rows;
        if (listing.listed >= rowLimit) continue;
        if (sink.Stopped()) {
            listing.sinkStopped = true;
            break;
        }
        sink.AddRow(reader.Read(), advanced);
        ++listing.listed;
    }
    if (!listing.sinkStopped && sink.Stopped()) listing.sinkStopped = true;
    return listing;
}

std::int32_t low32(std::int64_t value) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

// The row limit as the search reads it, converted once, before anything is run: how many
// rows the statement needs to send, and what to raise after the count line.
struct TRowPlan {
    std::int32_t limit = 0;
    // Every row a count can report: one pass over the result, counted as it arrives.
    bool everyRow = false;
    // The limit did not convert: raised once a non-empty count has been added.
    std::exception_ptr badLimit;
};

TRowPlan planRows(const std::string& rowLimitText) {
    TRowPlan plan;
    try {
        plan.limit = platform::strToInt(rowLimitText);
        plan.everyRow = plan.limit == INT32_MAX;
    } catch (const platform::EConvertError&) {
        plan.badLimit = std::current_exception();
    }
    return plan;
}

// The server's count of the matches, or nothing when the statement failed.
std::optional<std::int64_t> countMatches(TMySQLClass& session, const TSearchQuery& query) {
    // Read as the listing is, so that a count that breaks off, or a statement answered
    // without a result set, is told as the listing's would be.
    if (!session.QueryStreamed(CountStatement(query)) || !session.StreamNext()) return std::nullopt;
    const std::string text(session.FieldViewOrNullByIndex(0).value_or(std::string_view()));
    std::int64_t count = -1;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
    const bool valid = error == std::errc() && end == text.data() + text.size() && count >= 0;
    // One row, and the end of the result behind it.
    if (session.StreamNext() || session.StreamBroken() || !valid) return std::nullopt;
    return count;
}

// The count and the listing come from one view of the table, so that they agree while
// the logging software inserts rows. The view lasts until the session closes, right after
// the listing, so no statement ends it. A table of an engine without transactions has no
// such view; the listing's limit, never above the count, still keeps it among the rows
// counted.
bool beginOneView(TMySQLClass& session) {
    // Only repeatable read keeps the view from one statement to the next, whatever the
    // server's default.
    return session.Query("set transaction isolation level repeatable read;") >= 0 &&
           session.Query("start transaction with consistent snapshot, read only;") >= 0;
}

} // namespace

// The listed lines in chunks of 256 KiB: a buffer that grew by doubling would copy
// the listing again and again and, at its peak, hold it twice. A chunk holds its lines as
// a sink writes them, each ended by a line break, so that it goes on in one piece. Every
// full chunk waits in the temporary file; where none can be made, in memory.
class TLineListing::TKeptLines {
  public:
    // Where the lines outgrew the room available, if they did; then nothing stays kept.
    TShortage Keep(const TResultRow& row, bool advanced) {
        try {
            FLine.clear();
            AppendResultLine(FLine, row, advanced);
            FLine += '\n';
            if (FChunks.empty()) {
                NewChunk();
            } else if (!FChunks.back().empty() &&
                       FChunks.back().size() + FLine.size() > ChunkBytes) {
                if (!Spill()) {
                    Drop();
                    return TShortage::temporaryFile;
                }
                if (!FChunks.back().empty()) NewChunk(); // it stayed in memory
            }
            FChunks.back() += FLine;
            return TShortage::none;
        } catch (const std::bad_alloc&) {
            Drop();
            return TShortage::memory;
        }
    }
    // Adds the kept lines to listing, a chunk at a time, as far as it takes them; false
    // when the temporary file could not give back what it was given.
    bool HandTo(TLineListing& listing) {
        std::string piece;
        for (std::size_t size : FSpilled) {
            if (listing.Stopped()) return true;
            try {
                if (!FSpool->readNext(piece, size)) return false;
            } catch (const std::bad_alloc&) {
                return false;
            }
            listing.AddLines(piece);
        }
        for (std::string& chunk : FChunks) {
            if (listing.Stopped()) break;
            listing.AddLines(chunk);
            std::string().swap(chunk); // what has gone on needs no memory
        }
        return true;
    }
    void Drop() {
        std::vector<std::string>().swap(FChunks);
        std::vector<std::size_t>().swap(FSpilled);
        std::string().swap(FLine);
        FSpool.reset();
    }

  private:
    static constexpr std::size_t ChunkBytes = 256 << 10;

    void NewChunk() {
        FChunks.emplace_back();
        FChunks.back().reserve(std::max(ChunkBytes, FLine.size()));
    }
    // Moves the full chunk to the temporary file, which is made at the first; false when
    // the file took it only in part (a full disk). Without a file the chunk stays.
    bool Spill() {
        if (!FSpool && !FNoSpool) {
            FSpool = std::make_unique<platform::SpoolFile>();
            if (!FSpool->isOpen()) {
                FSpool.reset();
                FNoSpool = true;
            }
        }
        if (!FSpool) return true;
        if (!FSpool->append(FChunks.back())) return false;
        FSpilled.push_back(FChunks.back().size());
        FChunks.back().clear();
        return true;
    }

    std::vector<std::string> FChunks;
    // The sizes of the chunks in the file, in order.
    std::vector<std::size_t> FSpilled;
    std::unique_ptr<platform::SpoolFile> FSpool;
    bool FNoSpool = false;
    std::string FLine;
};

TLineListing::TLineListing() : FKept(std::make_unique<TKeptLines>()) {}

TLineListing::~TLineListing() = default;

void TLineListing::AddRow(const TResultRow& row, bool advanced) {
    if (!OutOfSpace()) FShortage = FKept->Keep(row, advanced);
}

void TLineListing::AddCount(std::int32_t count) {
    Add(FormatCountLine(count));
    if (count >= 0 && !OutOfSpace() && !FKept->HandTo(*this)) FShortage = TShortage::readBack;
    FKept->Drop();
}

void TLineListing::AddLines(std::string_view lines) {
    std::string line;
    for (std::size_t start = 0; start < lines.size() && !Stopped();) {
        const std::size_t end = lines.find('\n', start);
        line.assign(lines.substr(start, end - start));
        Add(line);
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
}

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
                         const TSessionDiagnostics& diagnostics, TSessionStop* stop) {
    TSearchOutcome outcome;
    TMySQLClass session(request.Host, request.User, request.Password, SearchDatabase, options,
                        KeepingReason(outcome.reason, diagnostics), stop);

    outcome.connected = session.Connected();
    sink.Add(outcome.connected ? ConnectedLine : NotConnectedLine);
    sink.Flush();

    const TSearchQuery query = BuildNoticedQuery(request, session, notify);
    outcome.timeFilterRejected = query.TimeFilterRejected;

    const TRowPlan plan = planRows(request.RowLimitText);
    TListing listing;
    auto endListing = [&](std::int64_t count) {
        if (listing.sinkStopped) {
            session.AbandonStream();
            outcome.failedStep = sink.OutOfSpace() ? TSearchStep::memory : TSearchStep::output;
        } else if (session.StreamBroken()) {
            outcome.failedStep = TSearchStep::rows;
        } else {
            outcome.count = low32(count);
        }
    };
    const TSearchStep failedToRun = outcome.connected ? TSearchStep::query : TSearchStep::connect;
    if (plan.everyRow) {
        if (session.QueryStreamed(query.Text)) {
            listing = listRows(session, request.Advanced, plan.limit, sink);
            endListing(listing.rows);
        } else {
            outcome.failedStep = failedToRun;
        }
    } else {
        // Only the listed rows cross the network; the server counts the rest.
        const bool listsRows = plan.limit > 0;
        const std::optional<std::int64_t> count =
            !listsRows || beginOneView(session) ? countMatches(session, query) : std::nullopt;
        if (!count) {
            outcome.failedStep = failedToRun;
        } else {
            if (listsRows && *count > 0) sink.AddCountAhead(low32(*count));
            // Never more rows than were counted. With no row to list it still runs, as
            // "limit 0", which the server answers without reading the table: a statement
            // that the server refuses (columns the account may not read) must show as
            // refused, whatever the count.
            const std::int64_t listed = listsRows ? std::min<std::int64_t>(plan.limit, *count) : 0;
            if (session.QueryStreamed(LimitedStatement(query, listed))) {
                listing = listRows(session, request.Advanced, plan.limit, sink);
                endListing(*count);
            } else {
                outcome.failedStep = TSearchStep::query;
            }
        }
    }

    // The server has said all it will: writing the count and the kept lines waits on
    // whoever reads them (a pager the user has not looked at yet), and the deadline is
    // for the server.
    session.PauseDeadline();
    sink.AddCount(outcome.count);
    outcome.rowsListed = listing.listed;
    // Lines that could not be given back from where they waited are no result.
    if (outcome.failedStep == TSearchStep::none && sink.OutOfSpace())
        outcome.failedStep = TSearchStep::memory;
    sink.Flush();
    session.ResumeDeadline(); // the session's closing pings follow
    if (outcome.failedStep == TSearchStep::none) outcome.reason = {};
    // Whatever the library made of the cut, it was the stop.
    else if (stop != nullptr && stop->Stopped())
        outcome.reason =
            TFailureReason{StoppedStep, 0, {}, "the search was stopped before its end"};
    if (plan.badLimit && outcome.count > 0 && outcome.failedStep == TSearchStep::none)
        std::rethrow_exception(plan.badLimit);
    return outcome;
}

TSearchQuery BuildNoticedQuery(const TSearchRequest& request, TMySQLClass& session,
                               const TNotify& notify) {
    TSearchQuery query = BuildSearchQuery(request, session);
    if (query.TimeFilterRejected) {
        // The user may take a while to read it; the deadline is for the server.
        session.PauseDeadline();
        notify(TimeFilterNotice);
        session.ResumeDeadline();
    }
    return query;
}

TSessionDiagnostics KeepingReason(TFailureReason& reason, const TSessionDiagnostics& diagnostics) {
    return [&reason, diagnostics](std::string_view step, unsigned int number,
                                  std::string_view sqlState, std::string_view text) {
        if (step != "socket" &&
            (reason.empty() || (step == "deadline" && reason.step != "deadline")))
            reason =
                TFailureReason{std::string(step), number, std::string(sqlState), std::string(text)};
        if (diagnostics) diagnostics(step, number, sqlState, text);
    };
}

std::string FailureReasonText(const TFailureReason& reason) {
    std::string line = reason.step;
    line.append(":");
    // 0: the search or the session gave up itself, and no library number says more.
    if (reason.number != 0) line.append(" ").append(std::to_string(reason.number));
    if (!reason.sqlState.empty()) line.append(" (").append(reason.sqlState).append(")");
    if (!reason.text.empty()) line.append(" ").append(reason.text);
    return line;
}
