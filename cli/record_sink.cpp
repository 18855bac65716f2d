#include "record_sink.h"

#include "cli/stream_line_sink.h"
#include "db/mysqlclass.h"

TRecordSink::TRecordSink(std::FILE* out, bool advanced, TTextOut text)
    : FOut(out), FText(std::move(text)) {
    FNames = {"time", "name", "url"};
    if (advanced) {
        FNames.emplace_back("ip");
        FNames.emplace_back("mac");
    }
    FValues.resize(FNames.size());
}

void TRecordSink::Add(const std::string& line) {
    FText(line);
    // A search adds its connect line first and its count line second.
    if (++FLinesAdded != 2) return;
    FCount = countOfLine(line);
    // A result, even an empty one, has its header; a failed search leaves the output empty.
    if (FCount.value_or(-1) >= 0) WriteHeaderOnce();
}

void TRecordSink::AddRow(TMySQLClass& session, bool) {
    // A count beyond 32 bits shows negative on the count line, yet has rows.
    WriteHeaderOnce();
    for (std::size_t i = 0; i < FNames.size(); ++i) FValues[i] = session.FieldViewOrNullByName(FNames[i]);
    WriteRecord(FNames, FValues);
}

void TRecordSink::Write(std::string_view bytes) {
    if (FStopped) return;
    // No lock per record: listings run to a million rows, the stream's buffer does the work.
    if (fwrite_unlocked(bytes.data(), 1, bytes.size(), FOut) != bytes.size() || ferror_unlocked(FOut))
        FStopped = true;
}

void TRecordSink::Flush() {
    if (!FStopped && std::fflush(FOut) != 0) FStopped = true;
}

void TRecordSink::WriteHeaderOnce() {
    if (FHeaderWritten) return;
    FHeaderWritten = true;
    WriteHeader(FNames);
}
