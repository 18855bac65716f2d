#include "tsv_record_sink.h"

void appendTsvField(std::string& record, const TRecordSink::TFieldValue& value) {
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

void TTsvRecordSink::WriteHeader(std::span<const std::string> names) {
    FRecord.clear();
    for (const std::string& name : names) {
        if (!FRecord.empty()) FRecord += '\t';
        FRecord += name;
    }
    FRecord += '\n';
    Write(FRecord);
}

void TTsvRecordSink::WriteRecord(std::span<const std::string>, std::span<const TFieldValue> values) {
    FRecord.clear();
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) FRecord += '\t';
        appendTsvField(FRecord, values[i]);
    }
    FRecord += '\n';
    Write(FRecord);
}
