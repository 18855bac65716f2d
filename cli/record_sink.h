// Records for other programs: one per listed row on the output stream, in the fields time,
// name, url (and ip, mac in advanced mode); the search's other lines go elsewhere as text.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/stream_line_sink.h"

class TRecordSink : public TLineSink {
  public:
    using TTextOut = std::function<void(const std::string& text)>;
    // A value as the row holds it: nothing for an SQL NULL.
    using TFieldValue = std::optional<std::string_view>;

    TRecordSink(std::FILE* out, bool advanced, TTextOut text);

    // The connect line, the count line: to the text output, never among the records.
    void Add(const std::string& line) override;
    void AddCount(std::int32_t count) override;
    // Each record goes out as its row arrives; the count follows on the text output.
    void AddRow(const TResultRow& row, bool advanced) override;
    bool Stopped() const override { return FOutput.Stopped(); }
    void Flush() override { FOutput.Flush(); }

    // No header line, as for a reader that knows the fields.
    void SkipHeader() { FHeaderWritten = true; }

  protected:
    // To the output stream, unless an earlier write failed.
    void Write(std::string_view bytes) { FOutput.Write(bytes); }
    // Writes the format's header line, if it has one.
    virtual void WriteHeader(std::span<const std::string_view> names) = 0;
    virtual void WriteRecord(std::span<const std::string_view> names,
                             std::span<const TFieldValue> values) = 0;

  private:
    void WriteHeaderOnce();
    std::span<const std::string_view> Names() const;

    TStreamOutput FOutput;
    TTextOut FText;
    std::size_t FColumnCount;
    bool FHeaderWritten = false;
};

// Records as lines of fields between separators, under a header line of the names.
class TDelimitedRecordSink : public TRecordSink {
  protected:
    TDelimitedRecordSink(std::FILE* out, bool advanced, TTextOut text, char separator,
                         std::string_view lineEnd);
    // One value (a name, in the header) as the format writes a field.
    virtual void AppendField(std::string& record, const TFieldValue& value) = 0;

    void WriteHeader(std::span<const std::string_view> names) override;
    void WriteRecord(std::span<const std::string_view> names,
                     std::span<const TFieldValue> values) override;

  private:
    void WriteLine(std::span<const TFieldValue> values);

    char FSeparator;
    std::string_view FLineEnd;
    std::string FRecord;
    std::vector<TFieldValue> FHeader;
};
