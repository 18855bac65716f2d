#include "html_report_sink.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/stream_line_sink.h"
#include "platform/spool_file.h"
#include "platform/text.h"
#include "platform/visible_text.h"

namespace {

// The chart is a picture of the report's head; the table under it has every group, each
// label whole, since two labels cut alike would pass for one group there.
constexpr std::size_t ChartBars = 20;
constexpr std::size_t ChartLabelCharacters = 60;
// About eleven years of days; a longer time line shows its first days only.
constexpr std::size_t ChartPoints = 4000;
// The groups of one report wait for its total in memory up to this many bytes, and past
// it in a temporary file, as the lines format's listing does: a report of every site with
// --rows all may have a million groups.
constexpr std::size_t MemoryBound = 1 << 20;

constexpr std::string_view CutMark = "\u2026";

// The page's policy, first in its head: nothing may be loaded from anywhere, not even
// from the page's own folder, and no script runs, inline or not; only the page's own
// style element applies. base-uri and form-action do not fall back to default-src.
constexpr std::string_view PageHead = R"(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8" />
<meta http-equiv="Content-Security-Policy" content="default-src 'none'; style-src 'unsafe-inline'; base-uri 'none'; form-action 'none'" />
<meta name="referrer" content="no-referrer" />
<meta name="viewport" content="width=device-width, initial-scale=1" />
<title>NAVLOOK report</title>
<style>
body { margin: 1.5em auto; max-width: 62em; padding: 0 1em; color: #1d232a; background: #fff;
  font-family: sans-serif; line-height: 1.4; }
h1 { font-size: 1.5em; margin-bottom: .2em; }
h2 { font-size: 1.2em; margin-top: 2em; border-bottom: 1px solid #c9ced6; }
table { border-collapse: collapse; }
th, td { padding: .2em .6em; text-align: left; vertical-align: top; overflow: hidden; }
caption { text-align: left; font-weight: bold; padding: .2em 0; }
table.filters th { font-weight: normal; font-family: monospace; }
table.groups { width: 100%; table-layout: fixed; }
table.groups th, table.groups td { border-bottom: 1px solid #e3e6ea; }
table.groups col.rank { width: 3.5em; }
table.groups col.figure { width: 8em; }
td.label { overflow-wrap: anywhere; white-space: pre-wrap; }
td.label bdi { display: block; max-height: 7em; overflow-y: auto; }
.number { text-align: right; font-variant-numeric: tabular-nums; white-space: nowrap; }
.none { font-style: italic; color: #6b7280; fill: #6b7280; }
.cut { color: #b45309; fill: #b45309; }
.note, .made { color: #4b5563; }
.total { font-weight: bold; }
.failed { color: #b91c1c; font-weight: bold; }
svg.chart { display: block; width: 100%; height: auto; margin: .5em 0 1em; }
svg text { font-size: 12px; fill: #1d232a; white-space: pre; }
svg .bar { fill: #3b82f6; }
svg .area { fill: #dbeafe; }
svg .line { fill: none; stroke: #2563eb; stroke-width: 2; stroke-linejoin: round; }
svg .dot { fill: #2563eb; }
svg .axis { stroke: #6b7280; }
svg .grid { stroke: #e5e7eb; }
svg text.tick { fill: #4b5563; }
</style>
</head>
<body>
)";

constexpr std::string_view PageTail = "</main>\n</body>\n</html>\n";

struct TKindText {
    std::string_view title;
    std::string_view column;
};

TKindText kindText(TReportKind kind) {
    switch (kind) {
    case TReportKind::machines:
        return {"Visits per machine", "machine"};
    case TReportKind::sites:
        return {"Visits per site", "site"};
    case TReportKind::days:
        return {"Visits per day", "day"};
    case TReportKind::hours:
        return {"Visits per hour of the day", "hour"};
    case TReportKind::ips:
        return {"Visits per IP address", "IP address"};
    case TReportKind::macs:
        return {"Visits per MAC address", "MAC address"};
    }
    return {"Visits", "group"};
}

bool timeLine(TReportKind kind) {
    return kind == TReportKind::days || kind == TReportKind::hours;
}

// Text for the page's markup: none of its characters can open or close an element, an
// attribute, a comment or a CDATA section, in HTML or in the SVG inside it.
void appendEscaped(std::string& page, std::string_view text) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::string_view entity;
        switch (text[i]) {
        case '&':
            entity = "&amp;";
            break;
        case '<':
            entity = "&lt;";
            break;
        case '>':
            entity = "&gt;";
            break;
        case '"':
            entity = "&quot;";
            break;
        case '\'':
            entity = "&#39;";
            break;
        default:
            continue;
        }
        page.append(text, kept, i - kept);
        page += entity;
        kept = i + 1;
    }
    page.append(text, kept);
}

// A value from the log or the command line as the page shows it: the controls and the
// format characters that show nothing (a bidi override among them) as the same signs as
// in the lines format, then escaped. Cut after limit characters, with a mark that is an
// SVG element: only the chart cuts.
bool appendValue(std::string& page, std::string_view value,
                 std::size_t limit = std::string_view::npos) {
    std::string valid;
    const bool cut = platform::appendValidUtf8(valid, value, limit);
    std::string visible;
    platform::appendVisibleValue(visible, valid);
    appendEscaped(page, visible);
    if (cut) {
        page += "<tspan class=\"cut\">";
        page += CutMark;
        page += "</tspan>";
    }
    return cut;
}

// A label in a table cell or, with inChart, in an SVG text; NULL and the empty text are
// groups of their own and look unlike any label. Says whether the label was cut.
bool appendLabel(std::string& page, const std::optional<std::string>& label, bool inChart) {
    const std::string_view none = inChart ? "tspan" : "span";
    if (!label || label->empty()) {
        page += '<';
        page += none;
        page += " class=\"none\">";
        page += label ? "(empty)" : "NULL";
        page += "</";
        page += none;
        page += '>';
        return false;
    }
    return appendValue(page, *label, inChart ? ChartLabelCharacters : std::string_view::npos);
}

// 1234567 as 1,234,567.
std::string countText(std::int64_t count) {
    std::string digits = std::to_string(count);
    const std::size_t first = digits.front() == '-' ? 1 : 0;
    for (std::size_t i = digits.size(); i > first + 3; i -= 3)
        digits.insert(i - 3, 1, ',');
    return digits;
}

// One decimal, whatever the locale.
std::string decimalText(double value) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 1);
    return std::string(text, end.ptr);
}

std::string shareText(std::int64_t visits, std::int64_t total) {
    if (total <= 0) return "\u2013";
    return decimalText(100.0 * static_cast<double>(visits) / static_cast<double>(total)) +
           "\u00a0%";
}

std::string plural(std::int64_t count, std::string_view one, std::string_view many) {
    return countText(count) + ' ' + std::string(count == 1 ? one : many);
}

std::optional<int> wholeNumber(std::string_view text) {
    int value = 0;
    if (text.empty() || text.size() > 4 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// "2026-12-31" as days since 1970-01-01; the time line places days by the calendar, so
// that a day without visits is a dip to zero rather than a gap closed unseen.
std::optional<std::int64_t> dayNumber(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    const auto year = wholeNumber(text.substr(0, 4));
    const auto month = wholeNumber(text.substr(5, 2));
    const auto day = wholeNumber(text.substr(8, 2));
    if (!year || !month || !day) return std::nullopt;
    const std::chrono::year_month_day date{std::chrono::year(*year),
                                           std::chrono::month(static_cast<unsigned>(*month)),
                                           std::chrono::day(static_cast<unsigned>(*day))};
    if (!date.ok()) return std::nullopt;
    return std::chrono::sys_days(date).time_since_epoch().count();
}

std::string dayText(std::int64_t number) {
    const std::chrono::year_month_day date{
        std::chrono::sys_days(std::chrono::days(static_cast<int>(number)))};
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
    return text;
}

std::optional<std::int64_t> hourNumber(std::string_view text) {
    const auto hour = wholeNumber(text);
    if (!hour || text.size() > 2 || *hour > 23) return std::nullopt;
    return *hour;
}

// The groups of one report until its end, in order: in memory up to MemoryBound, then in
// a temporary file. Each is a header (NULL or not, the label's length, the visits) and
// the label's bytes.
class TGroupStore {
  public:
    void Clear() {
        FMemory.clear();
        FMemory.shrink_to_fit();
        FSpool.reset();
        FCount = 0;
        FLost = false;
    }

    void Add(const TReportGroup& group) {
        if (FLost) return;
        FRecord.clear();
        AppendHeader(group);
        if (group.label) FRecord += *group.label;
        ++FCount;
        if (!FSpool && FMemory.size() + FRecord.size() <= MemoryBound) {
            FMemory += FRecord;
            return;
        }
        if (!FSpool) {
            FSpool = std::make_unique<platform::SpoolFile>();
            FLost = !FSpool->isOpen() || !FSpool->append(FMemory);
            FMemory.clear();
            FMemory.shrink_to_fit();
        }
        if (!FLost) FLost = !FSpool->append(FRecord);
    }

    // The groups were not all kept: the disk was full, or no temporary file could be made.
    bool Lost() const { return FLost; }
    std::int64_t Count() const { return FCount; }

    // Each group in turn to use; false when the file gave back less than it took.
    template <class TUse> bool ForEach(TUse use) {
        TReportGroup group;
        if (!FSpool) {
            for (std::size_t at = 0; at < FMemory.size();) {
                const std::size_t length = ReadHeader(FMemory.data() + at, group);
                at += HeaderSize;
                if (group.label) group.label->assign(FMemory, at, length);
                at += length;
                use(group);
            }
            return true;
        }
        std::string piece;
        for (std::int64_t i = 0; i < FCount; ++i) {
            if (!FSpool->readNext(piece, HeaderSize)) return false;
            const std::size_t length = ReadHeader(piece.data(), group);
            if (!FSpool->readNext(piece, length)) return false;
            if (group.label) *group.label = std::move(piece);
            use(group);
        }
        return true;
    }

  private:
    static constexpr std::size_t HeaderSize = 1 + sizeof(std::uint64_t) + sizeof(std::int64_t);

    void AppendHeader(const TReportGroup& group) {
        char header[HeaderSize];
        const std::uint64_t length = group.label ? group.label->size() : 0;
        header[0] = group.label ? 1 : 0;
        std::memcpy(header + 1, &length, sizeof length);
        std::memcpy(header + 1 + sizeof length, &group.visits, sizeof group.visits);
        FRecord.append(header, HeaderSize);
    }

    static std::size_t ReadHeader(const char* header, TReportGroup& group) {
        std::uint64_t length = 0;
        std::memcpy(&length, header + 1, sizeof length);
        std::memcpy(&group.visits, header + 1 + sizeof length, sizeof group.visits);
        if (header[0] != 0)
            group.label.emplace();
        else
            group.label.reset();
        return static_cast<std::size_t>(length);
    }

    std::string FMemory;
    std::string FRecord;
    std::unique_ptr<platform::SpoolFile> FSpool;
    std::int64_t FCount = 0;
    bool FLost = false;
};

// SVG coordinates, one decimal.
std::string at(double value) {
    return decimalText(value);
}

class THtmlReportSink final : public TReportSink {
  public:
    THtmlReportSink(std::FILE* out, TReportContext context)
        : FOutput(out), FContext(std::move(context)) {}

    void BeginReport(TReportKind kind) override {
        StartPage();
        if (FInReport) EndReport(0, 0, false);
        FInReport = true;
        FReported = true;
        FKind = kind;
        FStore.Clear();
        FBars.clear();
        FPoints.clear();
        FOffChart = 0;
        FPointsLeftOut = 0;
        FLabelCut = false;
        FPage.clear();
        FPage += "<section class=\"report\">\n<h2>";
        FPage += kindText(kind).title;
        FPage += "</h2>\n";
        Write();
    }

    void AddGroup(const TReportGroup& group) override {
        if (!FInReport || FOutput.Stopped()) return;
        FStore.Add(group);
        if (!timeLine(FKind)) {
            if (FBars.size() < ChartBars) {
                TBar bar{.label = {}, .visits = group.visits};
                FLabelCut |= appendLabel(bar.label, group.label, true);
                FBars.push_back(std::move(bar));
            }
            return;
        }
        const auto position =
            !group.label
                ? std::nullopt
                : (FKind == TReportKind::days ? dayNumber(*group.label) : hourNumber(*group.label));
        if (!position)
            ++FOffChart;
        else if (FPoints.size() < ChartPoints)
            FPoints.emplace_back(*position, group.visits);
        else
            ++FPointsLeftOut;
    }

    void EndReport(std::int64_t visits, std::int64_t groups, bool complete) override {
        if (!FInReport) return;
        FInReport = false;
        FPage.clear();
        if (!complete) {
            FPage += "<p class=\"failed\">This report failed or broke off: it has no figures. "
                     "navlook-search&#39;s standard error says why.</p>\n";
        } else if (FStore.Lost()) {
            FOutOfRoom = true;
            FPage += "<p class=\"failed\">This report&#39;s groups outgrew the memory kept for "
                     "them, and the temporary folder could not take the rest (it is missing, "
                     "not writable or full): it has no figures.</p>\n";
        } else if (FStore.Count() == 0) {
            if (groups == 0) FPage += "<p class=\"note\">No visit was counted.</p>\n";
            AppendTotal(visits, groups);
        } else {
            if (timeLine(FKind))
                AppendTimeLine();
            else
                AppendBars(groups);
            FPage += "<table class=\"groups\">\n<colgroup><col class=\"rank\" /><col /><col "
                     "class=\"figure\" /><col class=\"figure\" /></colgroup>\n<thead><tr><th "
                     "scope=\"col\" class=\"number\">#</th><th scope=\"col\">";
            FPage += kindText(FKind).column;
            FPage += "</th><th scope=\"col\" class=\"number\">visits</th><th scope=\"col\" "
                     "class=\"number\">share</th></tr></thead>\n<tbody>\n";
            Write();
            std::int64_t rank = 0;
            const bool read = FStore.ForEach([&](const TReportGroup& group) {
                FPage += "<tr><td class=\"number\">";
                FPage += countText(++rank);
                FPage += "</td><td class=\"label\"><bdi>";
                appendLabel(FPage, group.label, false);
                FPage += "</bdi></td><td class=\"number\">";
                FPage += countText(group.visits);
                FPage += "</td><td class=\"number\">";
                FPage += shareText(group.visits, visits);
                FPage += "</td></tr>\n";
                Write();
            });
            FPage += "</tbody>\n</table>\n";
            if (read) {
                AppendTotal(visits, groups);
            } else {
                FOutOfRoom = true;
                FPage += "<p class=\"failed\">The temporary file gave back fewer groups than "
                         "it took: this report is not whole.</p>\n";
            }
        }
        FPage += "</section>\n";
        Write();
        FStore.Clear();
        FOutput.Flush();
    }

    void Finish() override {
        StartPage();
        if (FFinished) return;
        if (FInReport) EndReport(0, 0, false);
        FFinished = true;
        FPage.clear();
        if (!FReported) FPage += "<p class=\"note\">No report was made.</p>\n";
        FPage += PageTail;
        Write();
        FOutput.Flush();
    }

    bool Stopped() const override { return FOutput.Stopped(); }
    bool OutOfRoom() const override { return FOutOfRoom; }

  private:
    bool FOutOfRoom = false;
    struct TBar {
        std::string label; // as the chart shows it, escaped
        std::int64_t visits;
    };

    void Write() {
        FOutput.Write(FPage);
        FPage.clear();
    }

    // The head, the time and the filters, before the first report.
    void StartPage() {
        if (FStarted) return;
        FStarted = true;
        FPage.assign(PageHead);
        FPage += "<header>\n<h1>NAVLOOK report</h1>\n<p class=\"made\">Made ";
        appendValue(FPage, FContext.madeAt);
        FPage += " (local time).</p>\n";
        if (FContext.filters.empty()) {
            FPage += "<p>No filter: every visit in the log.</p>\n";
        } else {
            FPage += "<table class=\"filters\">\n<caption>Filters</caption>\n<tbody>\n";
            for (const auto& [option, value] : FContext.filters) {
                FPage += "<tr><th scope=\"row\">";
                appendValue(FPage, option);
                FPage += "</th><td><bdi>";
                appendValue(FPage, value);
                FPage += "</bdi></td></tr>\n";
            }
            FPage += "</tbody>\n</table>\n";
        }
        FPage += "</header>\n<main>\n";
        Write();
    }

    void AppendTotal(std::int64_t visits, std::int64_t groups) {
        FPage += "<p class=\"total\">";
        FPage += plural(visits, "visit", "visits");
        FPage += " in ";
        FPage += plural(groups, "group", "groups");
        if (FStore.Count() == 0 && groups > 0) {
            FPage += "; --rows kept none of them";
        } else if (groups > FStore.Count()) {
            FPage += "; --rows kept the first ";
            FPage += countText(FStore.Count());
            FPage += ", and each share is of all the visits";
        }
        FPage += ".</p>\n";
    }

    void AppendChartStart(double height, std::string_view name) {
        FPage += "<svg class=\"chart\" xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 800 ";
        FPage += at(height);
        FPage += "\" role=\"img\"><title>";
        FPage += name;
        FPage += "</title>\n";
    }

    // One bar a group, largest first as the groups come, each under its label.
    void AppendBars(std::int64_t groups) {
        constexpr double RowHeight = 34, BarWidth = 680;
        std::int64_t most = 1;
        for (const TBar& bar : FBars)
            most = std::max(most, bar.visits);
        AppendChartStart(8 + RowHeight * static_cast<double>(FBars.size()), "Bar chart");
        for (std::size_t i = 0; i < FBars.size(); ++i) {
            const double top = 4 + RowHeight * static_cast<double>(i);
            const double width = BarWidth *
                                 static_cast<double>(std::max<std::int64_t>(FBars[i].visits, 0)) /
                                 static_cast<double>(most);
            FPage += "<text x=\"0\" y=\"" + at(top + 12) + "\">";
            FPage += FBars[i].label;
            FPage += "</text><rect class=\"bar\" x=\"0\" y=\"" + at(top + 16) + "\" width=\"" +
                     at(width) + "\" height=\"14\" /><text x=\"" + at(width + 6) + "\" y=\"" +
                     at(top + 27) + "\">" + countText(FBars[i].visits) + "</text>\n";
        }
        FPage += "</svg>\n";
        if (FStore.Count() > static_cast<std::int64_t>(FBars.size())) {
            FPage += "<p class=\"note\">The chart shows the first ";
            FPage += plural(static_cast<std::int64_t>(FBars.size()), "group", "groups");
            FPage += "; the table has ";
            FPage += FStore.Count() == groups ? "all of them" : "those that --rows kept";
            FPage += ".</p>\n";
        }
        if (FLabelCut)
            FPage += "<p class=\"note\">A label longer than " + countText(ChartLabelCharacters) +
                     " characters is cut in the chart (" + std::string(CutMark) +
                     ") and whole in the table.</p>\n";
    }

    // Visits over the days or the hours as a line over a shaded area: every day from
    // the first to the last (or every hour), those without a group at zero.
    void AppendTimeLine() {
        constexpr double Left = 64, Right = 784, Top = 12, Bottom = 232, Height = 276;
        const bool days = FKind == TReportKind::days;
        std::map<std::int64_t, std::int64_t> visitsAt;
        for (const auto& [position, visits] : FPoints)
            visitsAt[position] += visits;
        std::vector<std::pair<std::int64_t, std::int64_t>> series;
        if (!days) {
            for (std::int64_t hour = 0; hour < 24; ++hour) {
                const auto found = visitsAt.find(hour);
                series.emplace_back(hour, found == visitsAt.end() ? 0 : found->second);
            }
        } else {
            for (const auto& [day, visits] : visitsAt) {
                if (!series.empty() && day - series.back().first > 1) {
                    series.emplace_back(series.back().first + 1, 0);
                    if (day - series.back().first > 1) series.emplace_back(day - 1, 0);
                }
                series.emplace_back(day, visits);
            }
        }
        if (series.empty()) {
            FPage += "<p class=\"note\">No group has a time to place on a time line.</p>\n";
            AppendOffChart();
            return;
        }
        std::int64_t most = 1;
        for (const auto& point : series)
            most = std::max(most, point.second);
        const std::int64_t first = series.front().first, last = series.back().first;
        const auto x = [&](std::int64_t position) {
            if (last == first) return (Left + Right) / 2;
            return Left + (Right - Left) * static_cast<double>(position - first) /
                              static_cast<double>(last - first);
        };
        const auto y = [&](std::int64_t visits) {
            return Bottom - (Bottom - Top) *
                                static_cast<double>(std::max<std::int64_t>(visits, 0)) /
                                static_cast<double>(most);
        };

        AppendChartStart(Height, days ? "Visits per day" : "Visits per hour of the day");
        // The scale: zero, half and the most, each with its line across.
        std::vector<std::int64_t> marks{0, most};
        if (most >= 2) marks.insert(marks.begin() + 1, most / 2);
        for (const std::int64_t mark : marks) {
            const std::string level = at(y(mark));
            FPage += "<line class=\"grid\" x1=\"" + at(Left) + "\" y1=\"" + level + "\" x2=\"" +
                     at(Right) + "\" y2=\"" + level + "\" /><text class=\"tick\" x=\"" +
                     at(Left - 6) + "\" y=\"" + at(y(mark) + 4) + "\" text-anchor=\"end\">" +
                     countText(mark) + "</text>\n";
        }
        std::string line;
        for (const auto& [position, visits] : series)
            line += at(x(position)) + "," + at(y(visits)) + " ";
        line.pop_back();
        FPage += "<polygon class=\"area\" points=\"" + at(x(first)) + "," + at(Bottom) + " " +
                 line + " " + at(x(last)) + "," + at(Bottom) + "\" />\n";
        FPage += "<polyline class=\"line\" points=\"" + line + "\" />\n";
        if (visitsAt.size() <= 64)
            for (const auto& [position, visits] : visitsAt)
                FPage += "<circle class=\"dot\" cx=\"" + at(x(position)) + "\" cy=\"" +
                         at(y(visits)) + "\" r=\"3\" />\n";
        FPage += "<line class=\"axis\" x1=\"" + at(Left) + "\" y1=\"" + at(Bottom) + "\" x2=\"" +
                 at(Right) + "\" y2=\"" + at(Bottom) + "\" />\n";
        FPage += "<line class=\"axis\" x1=\"" + at(Left) + "\" y1=\"" + at(Top) + "\" x2=\"" +
                 at(Left) + "\" y2=\"" + at(Bottom) + "\" />\n";
        // The time below: every third hour, or up to seven days spread evenly.
        std::vector<std::int64_t> ticks;
        if (!days) {
            for (std::int64_t hour = 0; hour < 24; hour += 3)
                ticks.push_back(hour);
            ticks.push_back(23);
        } else {
            const std::int64_t span = last - first;
            const std::int64_t count = std::min<std::int64_t>(7, span + 1);
            for (std::int64_t i = 0; i < count; ++i)
                ticks.push_back(count == 1 ? first : first + span * i / (count - 1));
        }
        for (std::size_t i = 0; i < ticks.size(); ++i) {
            const std::string_view anchor = ticks.size() == 1       ? "middle"
                                            : !days                 ? "middle"
                                            : i == 0                ? "start"
                                            : i + 1 == ticks.size() ? "end"
                                                                    : "middle";
            FPage += "<text class=\"tick\" x=\"" + at(x(ticks[i])) + "\" y=\"" + at(Bottom + 18) +
                     "\" text-anchor=\"" + std::string(anchor) + "\">" +
                     (days ? dayText(ticks[i]) : std::to_string(ticks[i])) + "</text>\n";
        }
        FPage += "<text class=\"tick\" x=\"" + at(Right) + "\" y=\"" + at(Bottom + 36) +
                 "\" text-anchor=\"end\">" + (days ? "day" : "hour of the day") + "</text>\n";
        FPage += "</svg>\n";
        if (FPointsLeftOut > 0)
            FPage += "<p class=\"note\">The chart shows the first " +
                     plural(static_cast<std::int64_t>(ChartPoints), "group", "groups") +
                     "; the table has all of them.</p>\n";
        AppendOffChart();
    }

    void AppendOffChart() {
        if (FOffChart == 0) return;
        FPage += "<p class=\"note\">Not on the chart: ";
        FPage += plural(FOffChart, "group", "groups");
        FPage += " with no time (NULL) or none the chart can place.</p>\n";
    }

    TStreamOutput FOutput;
    TReportContext FContext;
    std::string FPage;
    bool FStarted = false, FReported = false, FFinished = false, FInReport = false;
    bool FLabelCut = false;
    TReportKind FKind = TReportKind::machines;
    TGroupStore FStore;
    std::vector<TBar> FBars;
    std::vector<std::pair<std::int64_t, std::int64_t>> FPoints;
    std::int64_t FOffChart = 0, FPointsLeftOut = 0;
};

} // namespace

std::unique_ptr<TReportSink> htmlReportSink(std::FILE* out, TReportContext context) {
    return std::make_unique<THtmlReportSink>(out, std::move(context));
}
