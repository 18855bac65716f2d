// JSON Lines: one object per row with the fields as keys, NULL as null. Bytes that are
// not valid UTF-8 become U+FFFD, since JSON text must be Unicode.
#pragma once

#include "cli/record_sink.h"

class TJsonRecordSink : public TRecordSink {
public:
    using TRecordSink::TRecordSink;

protected:
    void WriteHeader(std::span<const std::string>) override {}
    void WriteRecord(std::span<const std::string> names, std::span<const TFieldValue> values) override;
};
