// A report: the visits of a search's matches counted per machine, site, day, hour, IP or
// MAC address, summed by the server.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

enum class TReportKind { machines, sites, days, hours, ips, macs };

// One group of a report, as the server counted it.
struct TReportGroup {
    // UTF-8 text as shown: a machine name, a host, "2026-12-31", "0" to "23", an address;
    // nullopt for the rows whose value is NULL. An empty text is a group of its own.
    std::optional<std::string> label;
    std::int64_t visits = 0;
};

// What a page of reports says of where its figures come from.
struct TReportContext {
    // The filters as given, in order: option name ("--name", "--since", ...) and value.
    std::vector<std::pair<std::string, std::string>> filters;
    // When the report was made, as local time "YYYY-MM-DD hh:mm:ss".
    std::string madeAt;
};

// Where a report is written. One or more reports (--report all) go to one sink in turn:
// BeginReport, its groups in the report's order, then EndReport.
class TReportSink {
  public:
    virtual ~TReportSink() = default;
    virtual void BeginReport(TReportKind kind) = 0;
    virtual void AddGroup(const TReportGroup& group) = 0;
    // visits: every visit counted; groups: how many groups there are (more than were added
    // where --rows kept the first N); complete: false where the report failed or broke off,
    // and its groups must not pass for a result.
    virtual void EndReport(std::int64_t visits, std::int64_t groups, bool complete) = 0;
    // After the last report.
    virtual void Finish() {}
    // True once the output can take no more.
    virtual bool Stopped() const { return false; }
    // True where a report's groups, kept until its total came, outgrew the room for them:
    // the output says so, and the run must not pass for a result.
    virtual bool OutOfRoom() const { return false; }
};

// The kind's name as the command line spells it ("machines", ...).
std::string_view ReportKindName(TReportKind kind);
