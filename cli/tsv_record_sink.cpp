#include "tsv_record_sink.h"

void TTsvRecordSink::AppendField(std::string& record, const TFieldValue& value) {
    if (!value) {
        record += "\\N";
        return;
    }
    for (char c : *value) {
        switch (c) {
        case '\t': record += "\\t"; break;
        case '\n': record += "\\n"; break;
        case '\r': record += "\\r"; break;
        case '\\': record += "\\\\"; break;
        case '\0': record += "\\0"; break;
        default: record += c;
        }
    }
}
