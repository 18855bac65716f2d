// The html format's sink, fed groups as a search would: what a label becomes in the table and
// in the chart, the totals, a failed report, the time line, and groups past memory.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "cli/html_report_sink.h"

namespace {

// The page the sink writes, read back as it stands after each step.
class PageCapture {
  public:
    PageCapture() : FStream(open_memstream(&FBuffer, &FSize)) {}
    ~PageCapture() {
        std::fclose(FStream);
        std::free(FBuffer);
    }
    std::FILE* stream() { return FStream; }
    std::string text() {
        std::fflush(FStream);
        return std::string(FBuffer, FSize);
    }

  private:
    char* FBuffer = nullptr;
    std::size_t FSize = 0;
    std::FILE* FStream;
};

std::string pageOf(TReportKind kind, const std::vector<TReportGroup>& groups,
                   std::optional<std::int64_t> groupCount = std::nullopt, bool complete = true) {
    PageCapture page;
    const auto sink = htmlReportSink(page.stream(), {});
    sink->BeginReport(kind);
    std::int64_t visits = 0;
    for (const TReportGroup& group : groups) {
        sink->AddGroup(group);
        visits += group.visits;
    }
    sink->EndReport(visits, groupCount.value_or(static_cast<std::int64_t>(groups.size())),
                    complete);
    sink->Finish();
    return page.text();
}

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

struct LabelCase {
    const char* what;
    std::optional<std::string> label;
    std::string shown;
};

class LabelShown : public testing::TestWithParam<LabelCase> {};

TEST_P(LabelShown, InTheTableCellAndTheChartText) {
    const std::string page = pageOf(TReportKind::machines, {{GetParam().label, 7}});
    EXPECT_NE(page.find("<td class=\"label\"><bdi>" + GetParam().shown + "</bdi></td>"),
              std::string::npos)
        << page;
    EXPECT_NE(page.find("<text x=\"0\" y=\"16.0\">" + GetParam().shown + "</text>"),
              std::string::npos)
        << page;
}

using namespace std::string_literals;

INSTANTIATE_TEST_SUITE_P(
    HtmlReportSink, LabelShown,
    testing::Values(
        LabelCase{"markup", "<script>x</script>", "&lt;script&gt;x&lt;/script&gt;"},
        LabelCase{"quotes", "a\"b'c", "a&quot;b&#39;c"},
        LabelCase{"an entity stays text", "&lt;&amp;", "&amp;lt;&amp;amp;"},
        LabelCase{"CDATA end and SVG end", "]]></svg>", "]]&gt;&lt;/svg&gt;"},
        LabelCase{"bidi override as its code", "PC-\u202etxt.exe", "PC-&lt;U+202E&gt;txt.exe"},
        LabelCase{"isolates and marks", "\u2066a\u2069\u200f",
                  "&lt;U+2066&gt;a&lt;U+2069&gt;&lt;U+200F&gt;"},
        LabelCase{"NUL, ESC, CR LF, DEL", "a\0b\x1b\r\n\x7f"s, "a\u2400b\u241b\u240d\u240a\u2421"},
        LabelCase{"a C1 control", "\xc2\x9b", "\u2426"},
        LabelCase{"line separator", "a\u2028b", "a\u2424b"},
        LabelCase{"bytes not UTF-8", "\xff<\xe4\xbd", "\ufffd&lt;\ufffd"},
        LabelCase{"Chinese as it is", "\u8d22\u52a1-\u7535\u8111", "\u8d22\u52a1-\u7535\u8111"}),
    [](const testing::TestParamInfo<LabelCase>& info) {
        std::string name;
        for (const char c : std::string(info.param.what))
            name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

// NULL and the empty text are groups of their own, marked as such: a span in the table, a
// tspan in the SVG.
TEST(HtmlReportSink, MarksNullAndEmptyAsGroupsOfTheirOwn) {
    const std::string page = pageOf(TReportKind::sites, {{std::nullopt, 2}, {"", 1}});
    EXPECT_NE(page.find("<bdi><span class=\"none\">NULL</span></bdi>"), std::string::npos);
    EXPECT_NE(page.find("<bdi><span class=\"none\">(empty)</span></bdi>"), std::string::npos);
    EXPECT_NE(page.find("<text x=\"0\" y=\"16.0\"><tspan class=\"none\">NULL</tspan></text>"),
              std::string::npos);
    EXPECT_NE(page.find("<text x=\"0\" y=\"50.0\"><tspan class=\"none\">(empty)</tspan></text>"),
              std::string::npos);
}

TEST(HtmlReportSink, CutsALongLabelInTheChartByCharactersAndKeepsItWholeInTheTable) {
    std::string wide;
    for (int i = 0; i < 100; ++i)
        wide += "\u8d22";
    const std::string page = pageOf(TReportKind::machines, {{wide, 3}});
    std::string first60;
    for (int i = 0; i < 60; ++i)
        first60 += "\u8d22";
    EXPECT_NE(page.find(">" + first60 + "<tspan class=\"cut\">\u2026</tspan></text>"),
              std::string::npos);
    EXPECT_NE(page.find("<bdi>" + wide + "</bdi>"), std::string::npos);
    EXPECT_NE(page.find("is cut in the chart"), std::string::npos);
    EXPECT_EQ(pageOf(TReportKind::machines, {{first60, 3}}).find("is cut in the chart"),
              std::string::npos);
}

TEST(HtmlReportSink, TotalSaysWhatRowsKept) {
    struct Case {
        std::vector<TReportGroup> groups;
        std::int64_t groupCount;
        std::string total;
    };
    const Case cases[] = {
        {{{"a", 1}}, 1, "<p class=\"total\">1 visit in 1 group.</p>"},
        {{{"a", 2000}, {"b", 1000}}, 2, "<p class=\"total\">3,000 visits in 2 groups.</p>"},
        {{{"a", 2}, {"b", 1}},
         1234,
         "<p class=\"total\">3 visits in 1,234 groups; --rows kept the first 2, and each share "
         "is of all the visits.</p>"},
    };
    for (const Case& c : cases)
        EXPECT_NE(pageOf(TReportKind::machines, c.groups, c.groupCount).find(c.total),
                  std::string::npos)
            << c.total;
    PageCapture capture;
    const auto sink = htmlReportSink(capture.stream(), {});
    sink->BeginReport(TReportKind::sites);
    sink->EndReport(5, 3, true); // --rows 0
    sink->Finish();
    EXPECT_NE(capture.text().find(
                  "<p class=\"total\">5 visits in 3 groups; --rows kept none of them.</p>"),
              std::string::npos);
    EXPECT_EQ(capture.text().find("No visit"), std::string::npos);
    const std::string thirds = pageOf(TReportKind::ips, {{"a", 1}, {"b", 2}});
    EXPECT_NE(thirds.find(">33.3\u00a0%<"), std::string::npos);
    EXPECT_NE(thirds.find(">66.7\u00a0%<"), std::string::npos);
}

TEST(HtmlReportSink, FailedReportShowsNoFigures) {
    const std::string page =
        pageOf(TReportKind::machines, {{"SEEN-BEFORE-THE-FAILURE", 5}}, 1, false);
    EXPECT_NE(page.find("<p class=\"failed\">"), std::string::npos);
    EXPECT_EQ(page.find("SEEN-BEFORE-THE-FAILURE"), std::string::npos);
    EXPECT_EQ(page.find("<svg"), std::string::npos);
    EXPECT_EQ(page.find("class=\"total\""), std::string::npos);
}

TEST(HtmlReportSink, ReportWithoutEndIsFailedAndThePageStillEnds) {
    PageCapture capture;
    const auto sink = htmlReportSink(capture.stream(), {});
    sink->BeginReport(TReportKind::days);
    sink->AddGroup({"2026-12-01", 4});
    sink->BeginReport(TReportKind::hours);
    sink->AddGroup({"7", 4});
    sink->Finish();
    const std::string page = capture.text();
    EXPECT_EQ(occurrences(page, "<p class=\"failed\">"), 2u);
    EXPECT_EQ(occurrences(page, "</section>"), 2u);
    EXPECT_TRUE(page.ends_with("</main>\n</body>\n</html>\n"));
    EXPECT_EQ(page.find("2026-12-01"), std::string::npos);
}

TEST(HtmlReportSink, WritesEachReportAtItsEndAndTheContextFirst) {
    PageCapture capture;
    const auto sink =
        htmlReportSink(capture.stream(), {{{"--name", "PC-<A>"}}, "2027-01-02 09:30:00"});
    sink->BeginReport(TReportKind::machines);
    sink->AddGroup({"PC-A01", 4});
    sink->EndReport(4, 1, true);
    const std::string first = capture.text();
    EXPECT_NE(first.find("<th scope=\"row\">--name</th><td><bdi>PC-&lt;A&gt;</bdi></td>"),
              std::string::npos);
    EXPECT_NE(first.find("Made 2027-01-02 09:30:00"), std::string::npos);
    EXPECT_NE(first.find("<bdi>PC-A01</bdi>"), std::string::npos);
    EXPECT_EQ(first.find("</html>"), std::string::npos);
    sink->Finish();
    EXPECT_EQ(occurrences(capture.text(), "<!DOCTYPE html>"), 1u);
}

TEST(HtmlReportSink, PageWithoutReportsSaysSo) {
    PageCapture capture;
    htmlReportSink(capture.stream(), {})->Finish();
    const std::string page = capture.text();
    EXPECT_NE(page.find("No filter"), std::string::npos);
    EXPECT_NE(page.find("No report was made."), std::string::npos);
    EXPECT_TRUE(page.ends_with("</html>\n"));
}

// Days are placed by the calendar: a day between two with visits is a point at zero.
TEST(HtmlReportSink, TimeLineDipsToZeroOnDaysWithoutVisits) {
    const std::string page = pageOf(TReportKind::days, {{"2026-12-01", 10},
                                                        {"2026-12-02", 5},
                                                        {"2026-12-06", 10},
                                                        {std::nullopt, 3},
                                                        {"not a day", 3}});
    const auto line = page.find("<polyline class=\"line\" points=\"");
    ASSERT_NE(line, std::string::npos);
    const std::string points = page.substr(line, page.find('"', line + 33) - line);
    // 01, 02, then 03 and 05 at zero, then 06: five points, the last day at the right.
    EXPECT_EQ(occurrences(points, ","), 5u) << points;
    EXPECT_NE(points.find("784.0,12.0"), std::string::npos) << points;
    EXPECT_EQ(occurrences(points, ",232.0"), 2u) << points;
    EXPECT_NE(page.find(">2026-12-01</text>"), std::string::npos);
    EXPECT_NE(page.find(">2026-12-06</text>"), std::string::npos);
    EXPECT_NE(page.find("Not on the chart: 2 groups"), std::string::npos);
    EXPECT_NE(page.find("<bdi>not a day</bdi>"), std::string::npos);
}

TEST(HtmlReportSink, HoursLineHasEveryHour) {
    const std::string page = pageOf(TReportKind::hours, {{"9", 10}, {"23", 4}, {"0", 1}});
    const auto line = page.find("<polyline class=\"line\" points=\"");
    ASSERT_NE(line, std::string::npos);
    const std::string points = page.substr(line, page.find('"', line + 33) - line);
    EXPECT_EQ(occurrences(points, ","), 24u) << points;
}

// Past a megabyte the groups wait in a temporary file; they come back whole and in order.
TEST(HtmlReportSink, KeepsGroupsPastMemoryInOrder) {
    const auto label = [](int i) {
        return i % 7 == 0 ? std::nullopt
                          : std::optional(std::to_string(i) + std::string(1000, 'h'));
    };
    std::vector<TReportGroup> groups;
    for (int i = 0; i < 3000; ++i)
        groups.push_back({label(i), 5});
    const std::string page = pageOf(TReportKind::sites, groups);
    std::size_t at = 0;
    for (int i = 0; i < 3000; ++i) {
        const std::string shown = label(i) ? *label(i) : "<span class=\"none\">NULL</span>";
        at = page.find("<bdi>" + shown + "</bdi></td><td class=\"number\">5</td>", at);
        ASSERT_NE(at, std::string::npos) << "group " << i;
    }
    EXPECT_NE(page.find("15,000 visits in 3,000 groups."), std::string::npos);
}

// Where the groups find no room past memory, the page says so and the sink tells it, so
// that the run does not pass for a result.
TEST(HtmlReportSink, SaysWhenTheGroupsFindNoRoom) {
    const char* saved = std::getenv("TMPDIR");
    const std::string before = saved != nullptr ? saved : "";
    setenv("TMPDIR", "/nonexistent/navlook-no-room", 1);
    PageCapture page;
    const auto sink = htmlReportSink(page.stream(), {});
    sink->BeginReport(TReportKind::sites);
    for (int i = 0; i < 3000; ++i)
        sink->AddGroup({std::to_string(i) + std::string(1000, 'h'), 1});
    sink->EndReport(3000, 3000, true);
    sink->Finish();
    if (saved != nullptr)
        setenv("TMPDIR", before.c_str(), 1);
    else
        unsetenv("TMPDIR");
    EXPECT_TRUE(sink->OutOfRoom());
    EXPECT_NE(page.text().find("the temporary folder could not take the rest"), std::string::npos);
    EXPECT_EQ(page.text().find("3,000 groups."), std::string::npos);
}

TEST(HtmlReportSink, StopsWhenTheOutputFails) {
    std::FILE* full = std::fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    const auto sink = htmlReportSink(full, {});
    sink->BeginReport(TReportKind::machines);
    sink->AddGroup({"a", 1});
    sink->EndReport(1, 1, true);
    EXPECT_TRUE(sink->Stopped());
    sink->Finish();
    std::fclose(full);
}

} // namespace
