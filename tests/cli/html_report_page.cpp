// Writes a page of made-up reports through the html format's sink to standard output, for
// the page's tests in a browser and for the README's screenshot (scripts/report-screenshot):
// html_report_page demo, readme or hostile.
#include <cstdio>
#include <string_view>

#include "cli/html_report_sink.h"
#include "report_fixtures.h"

int main(int argc, char** argv) {
    const std::string_view name = argc == 2 ? argv[1] : "";
    if (name != "demo" && name != "readme" && name != "hostile") {
        std::fputs("usage: html_report_page demo|readme|hostile\n", stderr);
        return 2;
    }
    const auto page = name == "demo"     ? reportfixtures::demoPage()
                      : name == "readme" ? reportfixtures::readmePage()
                                         : reportfixtures::hostilePage();
    const auto sink = htmlReportSink(stdout, page.context);
    reportfixtures::sendPage(page, *sink);
    return sink->Stopped() ? 1 : 0;
}
