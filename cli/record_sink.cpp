#include "record_sink.h"

TRecordSink::TRecordSink(std::FILE* out, bool advanced, TTextOut text)
    : FOutput(out), FText(std::move(text)), FColumnCount(shownColumnCount(advanced)) {}

std::span<const std::string_view> TRecordSink::Names() const {
    return std::span(ResultColumnNames).first(FColumnCount);
}

void TRecordSink::Add(const std::string& line) {
    FText(line);
}

void TRecordSink::AddCount(std::int32_t count) {
    FText(FormatCountLine(count));
    // A result, even an empty one, has its header; a failed search leaves the output empty.
    if (count >= 0) WriteHeaderOnce();
}

void TRecordSink::AddRow(const TResultRow& row, bool) {
    // The header goes before the first record, as the count comes only after the last.
    WriteHeaderOnce();
    WriteRecord(Names(), std::span(row.values).first(FColumnCount));
}

void TRecordSink::WriteHeaderOnce() {
    if (FHeaderWritten) return;
    FHeaderWritten = true;
    WriteHeader(Names());
}

TDelimitedRecordSink::TDelimitedRecordSink(std::FILE* out, bool advanced, TTextOut text,
                                           char separator, std::string_view lineEnd)
    : TRecordSink(out, advanced, std::move(text)), FSeparator(separator), FLineEnd(lineEnd) {}

void TDelimitedRecordSink::WriteHeader(std::span<const std::string_view> names) {
    // The names become field values here, so that the header passes through the same AppendField
    // as the records.
    FHeader.assign(names.begin(), names.end());
    WriteLine(FHeader);
}

void TDelimitedRecordSink::WriteRecord(std::span<const std::string_view>,
                                       std::span<const TFieldValue> values) {
    WriteLine(values);
}

void TDelimitedRecordSink::WriteLine(std::span<const TFieldValue> values) {
    FRecord.clear();
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) FRecord += FSeparator;
        AppendField(FRecord, values[i]);
    }
    FRecord += FLineEnd;
    Write(FRecord);
}
