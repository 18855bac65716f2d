#include "csv_record_sink.h"

#include "platform/byte_scan.h"

namespace {

constexpr platform::ByteSet QuotedBytes = platform::byteSet(",\"\r\n");

// The leads by which a spreadsheet takes a cell for a formula (OWASP's CSV injection).
bool startsFormula(std::string_view text) {
    return !text.empty() &&
           std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos;
}

} // namespace

void TCsvRecordSink::WriteMarkOnce() {
    if (!FMarkPending) return;
    FMarkPending = false;
    Write(Utf8ByteOrderMark);
}

void TCsvRecordSink::WriteHeader(std::span<const std::string_view> names) {
    WriteMarkOnce();
    TDelimitedRecordSink::WriteHeader(names);
}

void TCsvRecordSink::WriteRecord(std::span<const std::string_view> names,
                                 std::span<const TFieldValue> values) {
    WriteMarkOnce();
    TDelimitedRecordSink::WriteRecord(names, values);
}

void TCsvRecordSink::AppendField(std::string& record, const TFieldValue& value) {
    if (FSpreadsheet)
        appendSpreadsheetCsvField(record, value);
    else
        appendCsvField(record, value);
}

void appendSpreadsheetCsvField(std::string& record, const TRecordSink::TFieldValue& value) {
    if (!value || !startsFormula(*value)) {
        appendCsvField(record, value);
        return;
    }
    appendCsvField(record, "'" + std::string(*value));
}

void appendCsvField(std::string& record, const TRecordSink::TFieldValue& value) {
    if (!value) return;
    const std::string_view text = *value;
    if (platform::findInSet<'\r' + 1, false, ',', '"'>(text, 0, QuotedBytes) == text.size()) {
        record += text;
        return;
    }
    record += '"';
    for (char c : text) {
        if (c == '"') record += '"';
        record += c;
    }
    record += '"';
}
