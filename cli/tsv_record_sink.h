// Tab-separated records as the mariadb client's batch mode writes them: a header line,
// tab, newline, carriage return and backslash escaped, NULL as \N.
#pragma once

#include "cli/record_sink.h"

// One field as a tsv record writes it.
void appendTsvField(std::string& record, const TRecordSink::TFieldValue& value);

class TTsvRecordSink : public TDelimitedRecordSink {
  public:
    TTsvRecordSink(std::FILE* out, bool advanced, TTextOut text)
        : TDelimitedRecordSink(out, advanced, std::move(text), '\t', "\n") {}

  protected:
    void AppendField(std::string& record, const TFieldValue& value) override;
};
