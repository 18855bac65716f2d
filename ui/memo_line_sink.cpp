#include "memo_line_sink.h"

#include <QPlainTextEdit>

namespace {
// Bounds the buffer on huge listings; at this size the per-insert cost is negligible.
constexpr int MaxPendingLines = 8192;
} // namespace

TMemoLineSink::~TMemoLineSink() {
    try {
        Flush();
    } catch (...) {
        // Only memory exhaustion can get here; the pane keeps what it had.
    }
}

void TMemoLineSink::Add(const std::string& line) {
    if (FPendingLines > 0) FPending += u'\n';
    FPending += QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
    if (++FPendingLines >= MaxPendingLines) Flush();
}

void TMemoLineSink::Flush() {
    if (FPendingLines == 0) return;
    // appendPlainText starts a new line unless the pane is empty, as adding a line does.
    FMemo.appendPlainText(FPending);
    FPending.clear();
    FPendingLines = 0;
}
