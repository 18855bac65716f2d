// Reports made up of groups, as a search would hand them to a sink: a demo page's worth,
// and one whose every label, filter and kind is hostile to the page it lands in.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "search/report.h"

namespace reportfixtures {

struct Report {
    TReportKind kind;
    std::vector<TReportGroup> groups;
    // What EndReport is told; groups above the ones listed stand for those --rows left out.
    std::int64_t visits = 0;
    std::int64_t groupCount = 0;
    bool complete = true;
};

struct Page {
    TReportContext context;
    std::vector<Report> reports;
};

// A month of a small office's visits, every kind once, as --report all gives them.
Page demoPage();

// The README's picture: the demo's machines and days, as --report machines --report days.
Page readmePage();

// Labels that try to end an element, open a script, an event handler, a CDATA section or a
// comment, turn the text's direction, or carry controls, bytes that are not UTF-8 and a
// megabyte of text, in every kind; hostile filters; a failed report whose groups must not
// show. A script that ran would set the page's title to PwnedTitle.
Page hostilePage();
inline constexpr std::string_view PwnedTitle = "pwned";

// The labels of hostilePage, each whole.
std::vector<std::string> hostileLabels();

// Sends the page's reports to the sink in turn, then Finish.
void sendPage(const Page& page, TReportSink& sink);

} // namespace reportfixtures
