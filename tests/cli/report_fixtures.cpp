#include "report_fixtures.h"

#include <optional>

namespace reportfixtures {
namespace {

using Label = std::optional<std::string>;

// A whole report; leftOutGroups and leftOutVisits stand for what --rows kept out of it.
Report report(TReportKind kind, std::vector<TReportGroup> groups, std::int64_t leftOutGroups = 0,
              std::int64_t leftOutVisits = 0) {
    Report made{.kind = kind, .groups = std::move(groups)};
    for (const TReportGroup& group : made.groups)
        made.visits += group.visits;
    made.visits += leftOutVisits;
    made.groupCount = static_cast<std::int64_t>(made.groups.size()) + leftOutGroups;
    return made;
}

// Largest first, as the server sorts them, from the given start down in even steps.
std::vector<TReportGroup> countedDown(const std::vector<Label>& labels, std::int64_t first,
                                      std::int64_t step) {
    std::vector<TReportGroup> groups;
    for (const Label& label : labels) {
        groups.push_back({.label = label, .visits = first});
        first = std::max<std::int64_t>(1, first - step);
    }
    return groups;
}

} // namespace

Page demoPage() {
    Page page;
    page.context.filters = {
        {"--time", ">20261201000000"}, {"--time", "<20270101000000"}, {"--rows", "1000"}};
    page.context.madeAt = "2027-01-02 09:30:00";

    page.reports.push_back(report(TReportKind::machines, {{"PC-A01", 4210},
                                                          {"PC-A02", 3877},
                                                          {"\u8d22\u52a1-\u7535\u8111", 2954},
                                                          {"LAB-7", 2410},
                                                          {"PC-B01", 1980},
                                                          {"PC-B02", 1544},
                                                          {"RECEPTION", 1201},
                                                          {"LAB-8", 876},
                                                          {std::nullopt, 312},
                                                          {"", 97}}));
    page.reports.push_back(report(TReportKind::sites,
                                  {{"www.example.com", 6120},
                                   {"news.example.org", 3302},
                                   {"mail.example.net", 2890},
                                   {"\u4f8b\u5b50.example.com", 1504},
                                   {"cdn.example.com", 1210},
                                   {"[2001:db8::1]", 640},
                                   {"intranet.example", 377},
                                   {"", 210}},
                                  6, 1208));
    std::vector<TReportGroup> days;
    for (int day = 1; day <= 31; ++day) {
        if (day == 25) continue;           // nobody in
        const int weekday = (day + 1) % 7; // 2026-12-01 is a Tuesday
        const bool weekend = weekday == 5 || weekday == 6;
        char label[16];
        std::snprintf(label, sizeof label, "2026-12-%02d", day);
        days.push_back({label, weekend ? 60 + day % 5 * 9 : 520 + (day * 37) % 180});
    }
    page.reports.push_back(report(TReportKind::days, std::move(days)));
    std::vector<TReportGroup> hours;
    constexpr std::int64_t PerHour[24] = {12,   4,    0,    0,    0,   0,   9,    88,
                                          610,  1240, 1390, 1310, 720, 980, 1350, 1280,
                                          1190, 930,  410,  160,  95,  60,  41,   22};
    for (int hour = 0; hour < 24; ++hour)
        if (PerHour[hour] > 0) hours.push_back({std::to_string(hour), PerHour[hour]});
    page.reports.push_back(report(TReportKind::hours, std::move(hours)));
    page.reports.push_back(
        report(TReportKind::ips, countedDown({"192.168.1.11", "192.168.1.12", "10.0.0.8",
                                              "192.168.2.7", "192.168.1.21", std::nullopt},
                                             4210, 520)));
    page.reports.push_back(
        report(TReportKind::macs, countedDown({"00-11-22-33-44-01", "00-11-22-33-44-02",
                                               "00-11-22-33-44-08", "AA-BB-CC-DD-EE-07", ""},
                                              4210, 610)));
    return page;
}

Page readmePage() {
    Page page = demoPage();
    page.reports = {page.reports[0], page.reports[2]};
    return page;
}

std::vector<std::string> hostileLabels() {
    using namespace std::string_literals;
    return {
        "<script>document.title='pwned'</script>",
        "<img src=x onerror=\"document.title='pwned'\">",
        "<svg onload=\"document.title='pwned'\"></svg>",
        "\"><script>document.title='pwned'</script>",
        "' onmouseover='document.title=\"pwned\"' x='",
        "javascript:document.title='pwned'",
        "</svg><img src=x onerror=document.title='pwned'>",
        "</text></svg></td></tr></table><script>document.title='pwned'</script>",
        "]]><script>document.title='pwned'</script><![CDATA[",
        "--><script>document.title='pwned'</script><!--",
        "<math><mtext><table><mglyph><style><img src=x onerror=document.title='pwned'>",
        "<iframe src=\"javascript:document.title='pwned'\"></iframe>",
        "<style>*{display:none}</style>",
        "<meta http-equiv=\"refresh\" content=\"0; url=http://192.0.2.1/refresh\">",
        "<link rel=\"stylesheet\" href=\"http://192.0.2.1/style.css\">",
        "<img src=\"http://192.0.2.1/image.png\"><img src=\"image.png\">",
        "&lt;b&gt; &#60;i&#62; AT&T",
        "PC-\u202etxt.exe",
        "abc\u2066def\u2069\u200f\u202a\u061c",
        "a\0b\x1b[31mred\x1b[0m\r\nnext\x7f\xc2\x9b"s,
        "\xff\xfe<script>document.title='pwned'</script>\xc3(\xe4\xbd",
        "<b>" + std::string(1 << 20, 'W') + "<script>document.title='pwned'</script>",
    };
}

Page hostilePage() {
    Page page;
    page.context.filters = {
        {"--name", "<script>document.title='pwned'</script>"},
        {"--url", "javascript:document.title='pwned'"},
        {"--since", "\"><img src=x onerror=\"document.title='pwned'\">\u202e"},
    };
    page.context.madeAt = "2027-01-02 09:30:00";
    std::vector<Label> labels;
    for (std::string& label : hostileLabels())
        labels.emplace_back(std::move(label));
    for (const TReportKind kind :
         {TReportKind::machines, TReportKind::sites, TReportKind::ips, TReportKind::macs})
        page.reports.push_back(report(kind, countedDown(labels, 900, 30)));
    // The time lines place what they can read and leave the rest to the table.
    std::vector<Label> days = labels, hours = labels;
    days.insert(days.end(), {"2026-12-01", "2026-12-03", "2026-13-45", std::nullopt});
    hours.insert(hours.end(), {"7", "9", "24", std::nullopt});
    page.reports.push_back(report(TReportKind::days, countedDown(days, 900, 30)));
    page.reports.push_back(report(TReportKind::hours, countedDown(hours, 900, 30)));
    Report failed = report(TReportKind::machines, {{"GROUP-OF-A-FAILED-REPORT", 5},
                                                   {"<script>document.title='pwned'</script>", 4}});
    failed.complete = false;
    page.reports.push_back(std::move(failed));
    return page;
}

void sendPage(const Page& page, TReportSink& sink) {
    for (const Report& report : page.reports) {
        sink.BeginReport(report.kind);
        for (const TReportGroup& group : report.groups)
            sink.AddGroup(group);
        sink.EndReport(report.visits, report.groupCount, report.complete);
    }
    sink.Finish();
}

} // namespace reportfixtures
