// JSON Lines: one object per row with the fields as keys, NULL as null. Bytes that are
// not valid UTF-8 become U+FFFD, since JSON text must be Unicode.
#pragma once

#include <memory>

#include "cli/record_sink.h"

// A text as a JSON string, quotes included, as a record writes its values.
void appendJsonString(std::string& text, std::string_view value);

class TJsonRecordSink : public TRecordSink {
  public:
    TJsonRecordSink(std::FILE* out, bool advanced, TTextOut text);
    ~TJsonRecordSink() override;

  protected:
    void WriteHeader(std::span<const std::string_view>) override {}
    void WriteRecord(std::span<const std::string_view> names,
                     std::span<const TFieldValue> values) override;

  private:
    struct TRecord; // the JSON library stays out of this header
    std::unique_ptr<TRecord> FRecord;
};
