// The statement that navlook-search --report KIND --rows all sends with no filter, for
// scripts/bench to run the same GROUP BY through the mariadb client.
//   navlook-bench-report-statement KIND
#include <cstdio>
#include <string_view>

#include "search/report_query.h"

int main(int argc, char** argv) {
    if (argc == 2)
        for (TReportKind kind : {TReportKind::machines, TReportKind::sites, TReportKind::days,
                                 TReportKind::hours, TReportKind::ips, TReportKind::macs})
            if (ReportKindName(kind) == std::string_view(argv[1])) {
                std::puts(ReportStatement(kind, TSearchQuery{}, EveryGroup).c_str());
                return 0;
            }
    std::fputs("usage: navlook-bench-report-statement machines|sites|days|hours|ips|macs\n",
               stderr);
    return 2;
}
