#include "csv_record_sink.h"

void appendCsvField(std::string& record, std::string_view value) {
    if (value.find_first_of(",\"\r\n") == std::string_view::npos) {
        record += value;
        return;
    }
    record += '"';
    for (char c : value) {
        if (c == '"') record += '"';
        record += c;
    }
    record += '"';
}

void TCsvRecordSink::WriteHeader(std::span<const std::string> names) {
    FRecord.clear();
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) FRecord += ',';
        appendCsvField(FRecord, names[i]);
    }
    FRecord += "\r\n";
    Write(FRecord);
}

void TCsvRecordSink::WriteRecord(std::span<const std::string>, std::span<const TFieldValue> values) {
    FRecord.clear();
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) FRecord += ',';
        if (values[i]) appendCsvField(FRecord, *values[i]);
    }
    FRecord += "\r\n";
    Write(FRecord);
}
