// Reports as records for other programs, as listings are written: one record a group in
// the fields report, group and visits, so that every report of --report all makes one
// table; the total line goes to the text output, never among the records.
#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "cli/search_options.h"
#include "cli/stream_line_sink.h"
#include "search/report.h"

class TRecordReportSink : public TReportSink {
  public:
    using TTextOut = std::function<void(const std::string& text)>;
    // The field names, in order, as the header and the json keys give them.
    static constexpr std::string_view FieldNames[] = {"report", "group", "visits"};

    TRecordReportSink(std::FILE* out, TTextOut text);
    void BeginReport(TReportKind kind) override;
    void AddGroup(const TReportGroup& group) override;
    // The total line: "machines: 8 visits in 7 groups", and how many were kept where
    // fewer were.
    void EndReport(std::int64_t visits, std::int64_t groups, bool complete) override;
    void Finish() override { FOutput.Flush(); }
    bool Stopped() const override { return FOutput.Stopped(); }

    // No header line, as for a reader that knows the fields.
    void SkipHeader() { FHeaderWritten = true; }

  protected:
    void Write(std::string_view bytes) { FOutput.Write(bytes); }
    virtual void WriteHeader() = 0;
    virtual void WriteRecord(std::string_view report, const std::optional<std::string>& group,
                             std::int64_t visits) = 0;

  private:
    void WriteHeaderOnce();

    TStreamOutput FOutput;
    TTextOut FText;
    TReportKind FKind = TReportKind::machines;
    std::int64_t FAdded = 0;
    bool FHeaderWritten = false;
};

// The text of a report's total line.
std::string ReportTotalText(TReportKind kind, std::int64_t visits, std::int64_t groups,
                            std::int64_t shown);

// The sink of format (tsv, csv or json) for reports.
std::unique_ptr<TRecordReportSink> recordReportSink(TOutputFormat format, std::FILE* out,
                                                    TRecordReportSink::TTextOut text,
                                                    bool spreadsheet = false);
