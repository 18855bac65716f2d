// Tab-separated records as the mariadb client's batch mode writes them: a header line,
// tab, newline, carriage return and backslash escaped, NULL as \N.
#pragma once

#include "cli/record_sink.h"

class TTsvRecordSink : public TRecordSink {
public:
    using TRecordSink::TRecordSink;

protected:
    void WriteHeader(std::span<const std::string> names) override;
    void WriteRecord(std::span<const std::string> names, std::span<const TFieldValue> values) override;

private:
    std::string FRecord;
};

// One value as a field of a tab-separated record.
void appendTsvField(std::string& record, const TRecordSink::TFieldValue& value);
