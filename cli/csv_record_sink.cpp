/*
 * Appends one value to the caller's record, quoting it only when it must.
 */
#include "csv_record_sink.h"

void TCsvRecordSink::AppendField(std::string& record, const TFieldValue& value) {
    if (!value) return;
    if (value->find_first_of(",\"\r\n") == std::string_view::npos) {
        record += *value;
        return;
    }
    record += '"';
    // The value 5" comes out as "5""".
    for (char c : *value) {
        if (c == '"') record += '"';
        record += c;
    }
    record += '"';
}
