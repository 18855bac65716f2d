#include "tsv_record_sink.h"

#include "platform/byte_scan.h"

namespace {

constexpr platform::ByteSet EscapedBytes = platform::byteSet(std::string_view("\t\n\r\\\0", 5));

// Every escaped byte but the backslash is below CR: the other controls are judged with
// them, and the table then sorts them out.
std::size_t findEscaped(std::string_view text, std::size_t from) {
    return platform::findInSet<'\r' + 1, false, '\\'>(text, from, EscapedBytes);
}

std::string_view escaped(char c) {
    switch (c) {
    case '\t':
        return "\\t";
    case '\n':
        return "\\n";
    case '\r':
        return "\\r";
    case '\\':
        return "\\\\";
    default:
        return "\\0";
    }
}

} // namespace

void TTsvRecordSink::AppendField(std::string& record, const TFieldValue& value) {
    appendTsvField(record, value);
}

void appendTsvField(std::string& record, const TRecordSink::TFieldValue& value) {
    if (!value) {
        record += "\\N";
        return;
    }
    // The bytes between the ones that need escaping go in as runs.
    const std::string_view text = *value;
    std::size_t start = 0;
    for (std::size_t at; (at = findEscaped(text, start)) < text.size(); start = at + 1) {
        record.append(text, start, at - start);
        record += escaped(text[at]);
    }
    record.append(text, start);
}
