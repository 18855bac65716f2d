// Comma-separated records (RFC 4180): a header line, CRLF line ends, a field quoted when it
// holds a comma, a quote, CR or LF, with its quotes doubled. NULL is an empty field.
#pragma once

#include "cli/record_sink.h"

// One field as a csv record writes it.
void appendCsvField(std::string& record, const TRecordSink::TFieldValue& value);

class TCsvRecordSink : public TDelimitedRecordSink {
  public:
    TCsvRecordSink(std::FILE* out, bool advanced, TTextOut text)
        : TDelimitedRecordSink(out, advanced, std::move(text), ',', "\r\n") {}

  protected:
    void AppendField(std::string& record, const TFieldValue& value) override;
};
