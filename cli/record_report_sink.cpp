#include "record_report_sink.h"

#include "cli/csv_record_sink.h"
#include "cli/json_record_sink.h"
#include "cli/tsv_record_sink.h"

namespace {

using TFieldAppender = void (*)(std::string& record, const TRecordSink::TFieldValue& value);

// Fields between separators, as the listing's tsv and csv write them.
class TDelimitedReportSink final : public TRecordReportSink {
  public:
    TDelimitedReportSink(std::FILE* out, TTextOut text, TFieldAppender append, char separator,
                         std::string_view lineEnd, std::string_view lead = {})
        : TRecordReportSink(out, std::move(text)), FAppend(append), FSeparator(separator),
          FLineEnd(lineEnd), FLead(lead) {}

  protected:
    void WriteHeader() override {
        WriteLeadOnce();
        FRecord.clear();
        for (std::size_t i = 0; i < std::size(FieldNames); ++i) {
            if (i > 0) FRecord += FSeparator;
            FAppend(FRecord, FieldNames[i]);
        }
        FRecord += FLineEnd;
        Write(FRecord);
    }
    void WriteRecord(std::string_view report, const std::optional<std::string>& group,
                     std::int64_t visits) override {
        WriteLeadOnce();
        FRecord.clear();
        FAppend(FRecord, report);
        FRecord += FSeparator;
        FAppend(FRecord, group ? TRecordSink::TFieldValue(*group) : std::nullopt);
        FRecord += FSeparator;
        FRecord += std::to_string(visits);
        FRecord += FLineEnd;
        Write(FRecord);
    }

  private:
    // Before the first line, header or record (a byte-order mark).
    void WriteLeadOnce() {
        if (FLead.empty()) return;
        Write(FLead);
        FLead = {};
    }

    TFieldAppender FAppend;
    char FSeparator;
    std::string_view FLineEnd;
    std::string_view FLead;
    std::string FRecord;
};

// One object a line, NULL as null, the visits a number.
class TJsonReportSink final : public TRecordReportSink {
  public:
    using TRecordReportSink::TRecordReportSink;

  protected:
    void WriteHeader() override {}
    void WriteRecord(std::string_view report, const std::optional<std::string>& group,
                     std::int64_t visits) override {
        FRecord = "{\"report\":";
        appendJsonString(FRecord, report);
        FRecord += ",\"group\":";
        if (group)
            appendJsonString(FRecord, *group);
        else
            FRecord += "null";
        FRecord += ",\"visits\":" + std::to_string(visits) + "}\n";
        Write(FRecord);
    }

  private:
    std::string FRecord;
};

} // namespace

TRecordReportSink::TRecordReportSink(std::FILE* out, TTextOut text)
    : FOutput(out), FText(std::move(text)) {}

void TRecordReportSink::BeginReport(TReportKind kind) {
    FKind = kind;
    FAdded = 0;
}

void TRecordReportSink::AddGroup(const TReportGroup& group) {
    WriteHeaderOnce();
    WriteRecord(ReportKindName(FKind), group.label, group.visits);
    ++FAdded;
}

void TRecordReportSink::EndReport(std::int64_t visits, std::int64_t groups, bool complete) {
    // A report, even an empty one, has its header; a failed one adds none.
    if (!complete) return;
    WriteHeaderOnce();
    FOutput.Flush();
    FText(ReportTotalText(FKind, visits, groups, FAdded));
}

void TRecordReportSink::WriteHeaderOnce() {
    if (FHeaderWritten) return;
    FHeaderWritten = true;
    WriteHeader();
}

std::string ReportTotalText(TReportKind kind, std::int64_t visits, std::int64_t groups,
                            std::int64_t shown) {
    std::string text = std::string(ReportKindName(kind)) + ": " + std::to_string(visits) +
                       (visits == 1 ? " visit in " : " visits in ") + std::to_string(groups) +
                       (groups == 1 ? " group" : " groups");
    if (shown < groups)
        text += ", the first " + std::to_string(shown) + " shown (--rows all shows every one)";
    return text;
}

std::unique_ptr<TRecordReportSink> recordReportSink(TOutputFormat format, std::FILE* out,
                                                    TRecordReportSink::TTextOut text,
                                                    bool spreadsheet) {
    switch (format) {
    case TOutputFormat::tsv:
        return std::make_unique<TDelimitedReportSink>(out, std::move(text), appendTsvField, '\t',
                                                      "\n");
    case TOutputFormat::csv:
        if (spreadsheet)
            return std::make_unique<TDelimitedReportSink>(
                out, std::move(text), appendSpreadsheetCsvField, ',', "\r\n", Utf8ByteOrderMark);
        return std::make_unique<TDelimitedReportSink>(out, std::move(text), appendCsvField, ',',
                                                      "\r\n");
    case TOutputFormat::json:
        return std::make_unique<TJsonReportSink>(out, std::move(text));
    default:
        break;
    }
    return nullptr;
}
