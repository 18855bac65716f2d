// The headless search's line sink: each line to a stream, and what the count line said.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

#include "search/search_run.h"

class TStreamLineSink : public TLineSink {
public:
    explicit TStreamLineSink(std::FILE* stream) : FStream(stream) {}

    void Add(const std::string& line) override;
    // After the first write that failed (a closed pipe, a full disk) the lines have
    // nowhere to go: the listing stops, the search exits 1.
    bool Stopped() const override { return FStopped; }
    void Flush() override;

    // The number on the search's count line, once it has been written.
    std::optional<long long> Count() const { return FCount; }

private:
    std::FILE* FStream;
    long long FLinesWritten = 0;
    bool FStopped = false;
    std::optional<long long> FCount;
};

// The number a count line shows, or nothing for any other line.
std::optional<long long> countOfLine(const std::string& line);
