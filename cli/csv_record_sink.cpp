#include "csv_record_sink.h"

#include "platform/byte_scan.h"

namespace {

constexpr platform::ByteSet QuotedBytes = platform::byteSet(",\"\r\n");

} // namespace

void TCsvRecordSink::AppendField(std::string& record, const TFieldValue& value) {
    appendCsvField(record, value);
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
