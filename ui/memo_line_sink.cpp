#include "memo_line_sink.h"

#include <algorithm>

#include <QPlainTextEdit>
#include <QTextDocument>

namespace {
// Bounds the buffer on huge listings (16 MB of text). Every insertion into the pane
// costs some milliseconds of its own whatever it holds, so the batches are large.
constexpr qsizetype MaxPendingCharacters = 8 * 1024 * 1024;
// The pane's document pays for every paragraph it holds far more than for its text, so
// a run of lines shares one paragraph, broken by line separators: shown, copied and
// read back as plain text they are the same lines, at a quarter of the cost.
constexpr int LinesPerParagraph = 64;
} // namespace

TMemoLineSink::~TMemoLineSink() {
    try {
        Flush();
    } catch (...) {
        // Only memory exhaustion can get here; the pane keeps what it had.
    }
}

void TMemoLineSink::Add(const std::string& line) {
    // Each line is decoded on its own, as QString::fromUtf8 decodes it (a value may hold
    // bytes that are not UTF-8: a cut sequence at a line's end stays that line's), but
    // straight into the batch, which keeps its buffer from one batch to the next.
    const qsizetype start = FPending.size();
    const qsizetype needed =
        start + 1 + FDecoder.requiredSpace(static_cast<qsizetype>(line.size()));
    if (needed > FPending.capacity())
        FPending.reserve(std::max(needed, MaxPendingCharacters + 1024));
    FPending.resize(needed);
    QChar* out = FPending.data() + start;
    if (FPendingLines > 0)
        *out++ =
            FPendingLines % LinesPerParagraph == 0 ? QChar(u'\n') : QChar(QChar::LineSeparator);
    out = FDecoder.appendToBuffer(out,
                                  QByteArrayView(line.data(), static_cast<qsizetype>(line.size())));
    FPending.truncate(out - FPending.constData());
    ++FPendingLines;
    if (FPending.size() >= MaxPendingCharacters) Flush();
}

void TMemoLineSink::Flush() {
    if (FPendingLines == 0) return;
    // A search's lines are not an edit of the user's: no undo may take them away, and
    // only 清除结果 empties the pane. Switching the history off also forgets the
    // user's earlier edits: the pane's undo history starts again after each batch.
    QTextDocument* document = FMemo.document();
    const bool undoRedo = document->isUndoRedoEnabled();
    document->setUndoRedoEnabled(false);
    // appendPlainText starts a new line unless the pane is empty, as adding a line does.
    FMemo.appendPlainText(FPending);
    document->setUndoRedoEnabled(undoRedo);
    // Emptied, not cleared: the next batch fills the same buffer.
    FPending.resize(0);
    FPendingLines = 0;
}
