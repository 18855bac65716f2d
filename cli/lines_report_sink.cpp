#include "lines_report_sink.h"

#include <algorithm>

#include "platform/display_width.h"
#include "platform/visible_text.h"

namespace {

// The heading of the groups' column.
std::string_view groupHeading(TReportKind kind) {
    switch (kind) {
    case TReportKind::machines:
        return "machine";
    case TReportKind::sites:
        return "web host";
    case TReportKind::days:
        return "day";
    case TReportKind::hours:
        return "hour";
    case TReportKind::ips:
        return "IP address";
    case TReportKind::macs:
        return "MAC address";
    }
    return "machine";
}

void pad(std::string& line, std::size_t columns) {
    line.append(columns, ' ');
}

void appendRight(std::string& line, const std::string& text, std::size_t columns) {
    if (text.size() < columns) pad(line, columns - text.size());
    line += text;
}

// The share in tenths of a percent: "25.0%".
std::string shareText(std::int64_t value, std::int64_t total) {
    if (total <= 0) return "";
    const std::int64_t tenths = (value * 1000 + total / 2) / total;
    return std::to_string(tenths / 10) + '.' + std::to_string(tenths % 10) + '%';
}

} // namespace

std::string ReportBar(std::int64_t value, std::int64_t most, std::size_t columns) {
    static constexpr std::string_view Eighths[] = {"", "▏", "▎", "▍", "▌", "▋", "▊", "▉"};
    if (value <= 0 || most <= 0) return "";
    // In long double: a count times the bar's eighths may pass 64 bits.
    auto eighths = static_cast<std::int64_t>(
        static_cast<long double>(value) * 8 * static_cast<long double>(columns) / most + 0.5L);
    eighths = std::clamp<std::int64_t>(eighths, 1, static_cast<std::int64_t>(columns) * 8);
    std::string bar;
    for (std::int64_t i = 0; i < eighths / 8; ++i)
        bar += "█";
    bar += Eighths[eighths % 8];
    return bar;
}

void TLinesReportSink::BeginReport(TReportKind kind) {
    FKind = kind;
    FGroups.clear();
}

void TLinesReportSink::AddGroup(const TReportGroup& group) {
    TShownGroup shown;
    if (!group.label)
        shown.text = NullGroup;
    else if (group.label->empty())
        shown.text = EmptyGroup;
    else
        platform::appendVisibleValue(shown.text, *group.label);
    shown.columns = platform::displayWidth(shown.text);
    if (shown.columns > GroupColumns) {
        shown.text.resize(platform::prefixOfWidth(shown.text, GroupColumns - 1));
        shown.text += "…";
        shown.columns = platform::displayWidth(shown.text);
    }
    shown.visits = group.visits;
    FGroups.push_back(std::move(shown));
}

void TLinesReportSink::EndReport(std::int64_t visits, std::int64_t groups, bool complete) {
    if (!complete) {
        FGroups.clear();
        return;
    }
    const std::string_view heading = groupHeading(FKind);
    std::size_t labelColumns = std::max<std::size_t>(heading.size(), 5); // "total"
    std::int64_t most = 0;
    for (const TShownGroup& group : FGroups) {
        labelColumns = std::max(labelColumns, group.columns);
        most = std::max(most, group.visits);
    }
    const std::size_t countColumns = std::max<std::size_t>(std::to_string(visits).size(), 6);
    constexpr std::size_t ShareColumns = 6; // "100.0%"

    std::string text;
    if (FWroteReport) text += '\n';
    FWroteReport = true;
    text += heading;
    pad(text, labelColumns - heading.size() + 2);
    appendRight(text, "visits", countColumns);
    text += "  ";
    appendRight(text, "share", ShareColumns);
    text += '\n';
    for (const TShownGroup& group : FGroups) {
        text += group.text;
        pad(text, labelColumns - group.columns + 2);
        appendRight(text, std::to_string(group.visits), countColumns);
        text += "  ";
        appendRight(text, shareText(group.visits, visits), ShareColumns);
        text += "  ";
        text += ReportBar(group.visits, most, BarColumns);
        text += '\n';
    }
    text += "total";
    pad(text, labelColumns - 5 + 2);
    appendRight(text, std::to_string(visits), countColumns);
    text += "  visits in " + std::to_string(groups) + (groups == 1 ? " group" : " groups");
    if (static_cast<std::int64_t>(FGroups.size()) < groups)
        text +=
            ", the first " + std::to_string(FGroups.size()) + " shown (--rows all shows every one)";
    text += '\n';
    FOutput.Write(text);
    FGroups.clear();
}
