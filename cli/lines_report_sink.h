// Reports for a terminal: an aligned table a report, one row a group with its visits, its
// share and a bar, and a total line under it.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "cli/stream_line_sink.h"
#include "search/report.h"

class TLinesReportSink final : public TReportSink {
  public:
    // The widest a group's text is shown, in columns; a longer one is cut, with "…".
    static constexpr std::size_t GroupColumns = 40;
    // The bar of the group with the most visits, in columns.
    static constexpr std::size_t BarColumns = 30;
    // How a group of the NULL value, and one of the empty text, is shown.
    static constexpr std::string_view NullGroup = "(NULL)";
    static constexpr std::string_view EmptyGroup = "(empty)";

    explicit TLinesReportSink(std::FILE* out) : FOutput(out) {}
    void BeginReport(TReportKind kind) override;
    // The groups wait until the report ends, to be aligned: as many as the row limit keeps.
    void AddGroup(const TReportGroup& group) override;
    // A report that did not complete writes nothing: its groups are no result.
    void EndReport(std::int64_t visits, std::int64_t groups, bool complete) override;
    void Finish() override { FOutput.Flush(); }
    bool Stopped() const override { return FOutput.Stopped(); }

  private:
    struct TShownGroup {
        std::string text; // as shown: controls as signs, cut to GroupColumns
        std::size_t columns = 0;
        std::int64_t visits = 0;
    };

    TStreamOutput FOutput;
    TReportKind FKind = TReportKind::machines;
    std::vector<TShownGroup> FGroups;
    bool FWroteReport = false;
};

// A bar of block characters for value out of most, most taking columns: whole blocks and
// one of ▏▎▍▌▋▊▉ for the eighths; any visit shows at least ▏.
std::string ReportBar(std::int64_t value, std::int64_t most, std::size_t columns);
