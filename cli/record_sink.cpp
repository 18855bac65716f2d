#include "record_sink.h"

#include "db/mysqlclass.h"

TRecordSink::TRecordSink(std::FILE* out, bool advanced, TTextOut text)
    : TStreamSink(out), FText(std::move(text)) {
    FNames = {"time", "name", "url"};
    if (advanced) {
        FNames.emplace_back("ip");
        FNames.emplace_back("mac");
    }
    FValues.resize(FNames.size());
}

void TRecordSink::Add(const std::string& line) {
    FText(line);
    NoteLine(line);
    // A result, even an empty one, has its header; a failed search leaves the output empty.
    if (Count().value_or(-1) >= 0) WriteHeaderOnce();
}

void TRecordSink::AddRow(TMySQLClass& session, bool) {
    // A count beyond 32 bits shows negative on the count line, yet has rows.
    WriteHeaderOnce();
    for (std::size_t i = 0; i < FNames.size(); ++i) FValues[i] = session.FieldViewOrNullByName(FNames[i]);
    WriteRecord(FNames, FValues);
    ++FRecords;
}

void TRecordSink::WriteHeaderOnce() {
    if (FHeaderWritten) return;
    FHeaderWritten = true;
    WriteHeader(FNames);
}

TDelimitedRecordSink::TDelimitedRecordSink(std::FILE* out, bool advanced, TTextOut text,
                                           char separator, std::string_view lineEnd)
    : TRecordSink(out, advanced, std::move(text)), FSeparator(separator), FLineEnd(lineEnd) {}

void TDelimitedRecordSink::WriteHeader(std::span<const std::string> names) {
    FHeader.assign(names.begin(), names.end());
    WriteLine(FHeader);
}

void TDelimitedRecordSink::WriteRecord(std::span<const std::string>, std::span<const TFieldValue> values) {
    WriteLine(values);
}

void TDelimitedRecordSink::WriteLine(std::span<const TFieldValue> values) {
    FRecord.clear();
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) FRecord += FSeparator;
        AppendField(FRecord, values[i]);
    }
    FRecord += FLineEnd;
    Write(FRecord);
}
