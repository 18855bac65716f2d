// Records for other programs: one per listed row on the output stream, in the fields time,
// name, url (and ip, mac in advanced mode); the search's other lines go elsewhere as text.
#pragma once

#include <cstdio>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "search/search_run.h"

class TRecordSink : public TLineSink {
public:
    using TTextOut = std::function<void(const std::string& text)>;
    // A value as the row holds it: nothing for an SQL NULL.
    using TFieldValue = std::optional<std::string_view>;

    TRecordSink(std::FILE* out, bool advanced, TTextOut text);

    // The connect line, the count line: to the text output, never among the records.
    void Add(const std::string& line) override;
    void AddRow(TMySQLClass& session, bool advanced) override;
    bool Stopped() const override { return FStopped; }
    // Records written so far reach the output before the search waits on the server.
    void Flush() override;

    // The number on the search's count line, once it has been written.
    std::optional<long long> Count() const { return FCount; }

protected:
    // Writes the format's header line, if it has one.
    virtual void WriteHeader(std::span<const std::string> names) = 0;
    virtual void WriteRecord(std::span<const std::string> names, std::span<const TFieldValue> values) = 0;
    // To the output; a write that fails stops the sink.
    void Write(std::string_view bytes);

private:
    void WriteHeaderOnce();

    std::FILE* FOut;
    TTextOut FText;
    std::vector<std::string> FNames;
    std::vector<TFieldValue> FValues;
    bool FHeaderWritten = false;
    bool FStopped = false;
    long long FLinesAdded = 0;
    std::optional<long long> FCount;
};
