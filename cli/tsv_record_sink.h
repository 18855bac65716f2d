// Tab-separated records as the mariadb client's batch mode writes them: a header line,
// tab, newline, carriage return and backslash escaped, NULL as \N.
#pragma once

#include "cli/record_sink.h"

class TTsvRecordSink : public TDelimitedRecordSink {
  public:
    TTsvRecordSink(std::FILE* out, bool advanced, TTextOut text)
        : TDelimitedRecordSink(out, advanced, std::move(text), '\t', "\n") {}

  protected:
    void AppendField(std::string& record, const TFieldValue& value) override;
};
