#include "csv_record_sink.h"

#include "platform/byte_scan.h"

namespace {

constexpr platform::ByteSet QuotedBytes = platform::byteSet(",\"\r\n");

std::uint64_t mayHoldQuoted(std::uint64_t word) {
    using namespace platform::word;
    return byteBelow(word, '\r' + 1) | byteEqual(word, ',') | byteEqual(word, '"');
}

} // namespace

void TCsvRecordSink::AppendField(std::string& record, const TFieldValue& value) {
    if (!value) return;
    const std::string_view text = *value;
    if (platform::findInSet(text, 0, QuotedBytes, mayHoldQuoted) == text.size()) {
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
