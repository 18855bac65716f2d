#include "search/report.h"

std::string_view ReportKindName(TReportKind kind) {
    switch (kind) {
    case TReportKind::machines:
        return "machines";
    case TReportKind::sites:
        return "sites";
    case TReportKind::days:
        return "days";
    case TReportKind::hours:
        return "hours";
    case TReportKind::ips:
        return "ips";
    case TReportKind::macs:
        return "macs";
    }
    return "machines";
}
