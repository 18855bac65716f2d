// The headless search's sinks: what they share (the output stream, which stops them at
// its first failed write, and what the count line said), and the one that writes lines.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "search/search_run.h"

class TStreamSink : public TLineSink {
public:
    // After the first write that failed (a closed pipe, a full disk) the output has
    // nowhere to go: the listing stops, the search exits 1.
    bool Stopped() const override { return FStopped; }
    void Flush() override;

    // The number on the search's count line, once it has been added.
    std::optional<long long> Count() const { return FCount; }

protected:
    explicit TStreamSink(std::FILE* stream) : FStream(stream) {}
    // To the stream, unless an earlier write failed.
    void Write(std::string_view bytes);
    // Every line the search adds passes here: its second is the count line.
    void NoteLine(const std::string& line);

private:
    std::FILE* FStream;
    long long FLinesAdded = 0;
    bool FStopped = false;
    std::optional<long long> FCount;
};

// Each line to the stream.
class TStreamLineSink : public TStreamSink {
public:
    explicit TStreamLineSink(std::FILE* stream) : TStreamSink(stream) {}
    void Add(const std::string& line) override;
};

// The number a count line shows, or nothing for any other line.
std::optional<long long> countOfLine(const std::string& line);
