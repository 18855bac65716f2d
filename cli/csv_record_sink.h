// Comma-separated records (RFC 4180): a header line, CRLF line ends, a field quoted when it
// holds a comma, a quote, CR or LF, with its quotes doubled. NULL is an empty field.
// For a spreadsheet, the UTF-8 byte-order mark comes first, so that it does not read the
// text in the local code page, and a value that a spreadsheet would run as a formula
// (one that starts with =, +, -, @, a tab or a CR) gets a ' in front.
#pragma once

#include "cli/record_sink.h"

// One field as a csv record writes it.
void appendCsvField(std::string& record, const TRecordSink::TFieldValue& value);
// The same for a spreadsheet: a value it would run as a formula gets a ' in front.
void appendSpreadsheetCsvField(std::string& record, const TRecordSink::TFieldValue& value);
// What a spreadsheet's csv starts with: the UTF-8 byte-order mark.
inline constexpr std::string_view Utf8ByteOrderMark = "\xEF\xBB\xBF";

class TCsvRecordSink : public TDelimitedRecordSink {
  public:
    TCsvRecordSink(std::FILE* out, bool advanced, TTextOut text, bool spreadsheet = false)
        : TDelimitedRecordSink(out, advanced, std::move(text), ',', "\r\n"),
          FSpreadsheet(spreadsheet), FMarkPending(spreadsheet) {}

  protected:
    void AppendField(std::string& record, const TFieldValue& value) override;
    void WriteHeader(std::span<const std::string_view> names) override;
    void WriteRecord(std::span<const std::string_view> names,
                     std::span<const TFieldValue> values) override;

  private:
    // The byte-order mark before the first line, header or record.
    void WriteMarkOnce();

    bool FSpreadsheet;
    bool FMarkPending;
};
