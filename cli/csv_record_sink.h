// Comma-separated records (RFC 4180): a header line, CRLF line ends, a field quoted when it
// holds a comma, a quote, CR or LF, with its quotes doubled. NULL is an empty field.
#pragma once

#include "cli/record_sink.h"

class TCsvRecordSink : public TRecordSink {
public:
    using TRecordSink::TRecordSink;

protected:
    void WriteHeader(std::span<const std::string> names) override;
    void WriteRecord(std::span<const std::string> names, std::span<const TFieldValue> values) override;

private:
    std::string FRecord;
};

// One value as a field of a comma-separated record; the bytes otherwise pass unchanged.
void appendCsvField(std::string& record, std::string_view value);
