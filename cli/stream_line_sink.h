// The headless search's sinks: what they share (the output stream, which stops them at
// its first failed write), and the one that writes lines.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "search/search_run.h"

class TStreamSink : public TLineSink {
  public:
    // After the first write that failed (a closed pipe, a full disk) the output has
    // nowhere to go: the listing stops, the search exits 1.
    bool Stopped() const override { return FStopped; }
    void Flush() override;

  protected:
    explicit TStreamSink(std::FILE* stream) : FStream(stream) {}
    // To the stream, unless an earlier write failed.
    void Write(std::string_view bytes);

  private:
    std::FILE* FStream;
    bool FStopped = false;
};

// Each line to the stream.
class TStreamLineSink : public TStreamSink {
  public:
    explicit TStreamLineSink(std::FILE* stream) : TStreamSink(stream) {}
    void Add(const std::string& line) override;
    void AddLines(std::string_view lines) override;
};
