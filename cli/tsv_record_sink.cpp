/*
 * Writes one field of a tab-separated record, escaped so that its bytes cannot pass for a
 * separator. A null value becomes \N, which no text can yield, because a backslash in text is
 * doubled.
 */
#include "tsv_record_sink.h"

void TTsvRecordSink::AppendField(std::string& record, const TFieldValue& value) {
    if (!value) {
        record += "\\N";
        return;
    }
    // The bytes between the ones that need escaping go in as runs.
    static constexpr std::string_view EscapedBytes("\t\n\r\\\0", 5);
    std::string_view rest = *value;
    for (std::size_t at; (at = rest.find_first_of(EscapedBytes)) != std::string_view::npos;
         rest.remove_prefix(at + 1)) {
        record.append(rest.substr(0, at));
        switch (rest[at]) {
        case '\t':
            record += "\\t";
            break;
        case '\n':
            record += "\\n";
            break;
        case '\r':
            record += "\\r";
            break;
        case '\\':
            record += "\\\\";
            break;
        // Only NUL gets here; EscapedBytes is given its length 5 because a plain literal would end
        // before it.
        default:
            record += "\\0";
            break;
        }
    }
    record.append(rest);
}
