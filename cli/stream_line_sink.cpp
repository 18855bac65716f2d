#include "stream_line_sink.h"

#include <charconv>
#include <string_view>

void TStreamSink::Write(std::string_view bytes) {
    // Listings run to a million lines: no flush and no lock per line, the stream's own
    // (large) buffer does the writing.
    if (!FStopped && fwrite_unlocked(bytes.data(), 1, bytes.size(), FStream) != bytes.size())
        FStopped = true;
}

void TStreamSink::Flush() {
    if (!FStopped && std::fflush(FStream) != 0) FStopped = true;
}

void TStreamSink::NoteLine(const std::string& line) {
    // A search adds its connect line first and its count line second.
    if (++FLinesAdded == 2) FCount = countOfLine(line);
}

void TStreamLineSink::Add(const std::string& line) {
    Write(line);
    Write("\n");
    NoteLine(line);
}

std::optional<long long> countOfLine(const std::string& line) {
    static const std::string sample = FormatCountLine(0);
    static const std::string prefix = sample.substr(0, sample.find('0'));
    static const std::string suffix = sample.substr(sample.find('0') + 1);
    std::string_view text(line);
    if (text.size() <= prefix.size() + suffix.size() || !text.starts_with(prefix) ||
        !text.ends_with(suffix))
        return std::nullopt;
    text = text.substr(prefix.size(), text.size() - prefix.size() - suffix.size());
    long long count = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return count;
}
