// The lines format of reports on made-up groups: the bars' eighths, the cut of a long or
// double-width value, NULL and the empty text, and a failed report that writes nothing.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/lines_report_sink.h"
#include "platform/display_width.h"

namespace {

struct BarCase {
    std::int64_t value, most;
    std::size_t columns;
    std::string bar;
};

TEST(ReportBar, ShowsEighthsOfAColumnAndAtLeastOneForAnyVisit) {
    const BarCase cases[] = {
        {0, 10, 30, ""},
        {10, 10, 3, "███"},
        {3, 8, 1, "▍"},
        {7, 8, 1, "▉"},
        {1, 16, 1, "▏"},                 // half an eighth rounds up to one
        {1, 1'000'000'000'000, 30, "▏"}, // never nothing for a visit
        {9'000'000'000'000'000'000, 9'000'000'000'000'000'000, 30, std::string()},
    };
    for (const BarCase& c : cases) {
        std::string expected = c.bar;
        if (c.value == c.most && expected.empty())
            for (std::size_t i = 0; i < c.columns; ++i)
                expected += "█";
        EXPECT_EQ(ReportBar(c.value, c.most, c.columns), expected) << c.value << "/" << c.most;
    }
}

std::string written(const std::vector<TReportGroup>& groups, bool complete) {
    char* bytes = nullptr;
    std::size_t size = 0;
    std::FILE* out = open_memstream(&bytes, &size);
    {
        TLinesReportSink sink(out);
        sink.BeginReport(TReportKind::machines);
        std::int64_t visits = 0;
        for (const TReportGroup& g : groups) {
            sink.AddGroup(g);
            visits += g.visits;
        }
        sink.EndReport(visits, static_cast<std::int64_t>(groups.size()) + 1, complete);
        sink.Finish();
    }
    std::fclose(out);
    std::string text(bytes, size);
    std::free(bytes);
    return text;
}

TEST(LinesReportSink, CutsALongValueAtItsColumnsAndShowsNullAndEmptyByName) {
    std::string chinese;
    for (int i = 0; i < 60; ++i)
        chinese += "长";
    const std::string text = written({{chinese, 3}, {std::nullopt, 2}, {"", 1}}, true);
    const std::string cut = std::string(chinese, 0, 19 * 3) + "…";
    EXPECT_NE(text.find("\n" + cut + "  "), std::string::npos) << text;
    EXPECT_NE(text.find("\n(NULL) "), std::string::npos) << text;
    EXPECT_NE(text.find("\n(empty) "), std::string::npos) << text;
    EXPECT_LE(platform::displayWidth(cut), TLinesReportSink::GroupColumns);
    // One group more than were added: the total says how many it shows.
    EXPECT_NE(text.find("6  visits in 4 groups, the first 3 shown (--rows all shows every one)\n"),
              std::string::npos)
        << text;
}

TEST(LinesReportSink, WritesNothingOfAReportThatFailed) {
    EXPECT_EQ(written({{"PC-A01", 3}}, false), "");
}

} // namespace
