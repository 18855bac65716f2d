#include "tsv_record_sink.h"

#include "platform/byte_scan.h"

namespace {

constexpr platform::ByteSet EscapedBytes = platform::byteSet(std::string_view("\t\n\r\\\0", 5));

// Every escaped byte but the backslash is below CR: other controls pass this test too, and
// the table then sorts them out.
std::uint64_t mayHoldEscaped(std::uint64_t word) {
    return platform::word::byteBelow(word, '\r' + 1) | platform::word::byteEqual(word, '\\');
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
    if (!value) {
        record += "\\N";
        return;
    }
    // The bytes between the ones that need escaping go in as runs.
    const std::string_view text = *value;
    std::size_t start = 0;
    for (std::size_t at;
         (at = platform::findInSet(text, start, EscapedBytes, mayHoldEscaped)) < text.size();
         start = at + 1) {
        record.append(text, start, at - start);
        record += escaped(text[at]);
    }
    record.append(text, start);
}
