// The headless search's output stream, which the sinks share, and the sink that writes
// the lines format to it.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "search/search_run.h"

// After the first write that failed (a closed pipe, a full disk) the output has nowhere
// to go: the listing stops, the search exits 1.
class TStreamOutput {
  public:
    explicit TStreamOutput(std::FILE* stream) : FStream(stream) {}
    // To the stream, unless an earlier write failed.
    void Write(std::string_view bytes);
    void Flush();
    bool Stopped() const { return FStopped; }

  private:
    std::FILE* FStream;
    bool FStopped = false;
};

// Each line to the stream.
class TStreamLineSink final : public TLineListing {
  public:
    explicit TStreamLineSink(std::FILE* stream) : FOutput(stream) {}
    void Add(const std::string& line) override;
    void Flush() override { FOutput.Flush(); }

  protected:
    void AddLines(std::string_view lines) override;
    bool OutputStopped() const override { return FOutput.Stopped(); }

  private:
    TStreamOutput FOutput;
};
