#include "stream_line_sink.h"

void TStreamOutput::Write(std::string_view bytes) {
    // Listings run to a million lines: no flush and no lock per line, the stream's own
    // (large) buffer does the writing.
    if (!FStopped && fwrite_unlocked(bytes.data(), 1, bytes.size(), FStream) != bytes.size())
        FStopped = true;
}

void TStreamOutput::Flush() {
    if (!FStopped && std::fflush(FStream) != 0) FStopped = true;
}

void TStreamLineSink::Add(const std::string& line) {
    FOutput.Write(line);
    FOutput.Write("\n");
}

void TStreamLineSink::AddLines(std::string_view lines) {
    FOutput.Write(lines);
}
