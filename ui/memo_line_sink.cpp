#include "memo_line_sink.h"

#include <algorithm>
#include <new>
#include <utility>

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "ui/pane_cut_lines.h"

namespace {
// Bounds the buffer on huge listings (8 MB of text). Every insertion into the pane
// costs some milliseconds of its own whatever it holds, so the batches are large; but
// the window's thread answers nothing while one goes in (20 to 30 ms at this size).
constexpr qsizetype MaxPendingCharacters = 4 * 1024 * 1024;
// The pane's document pays for every paragraph it holds far more than for its text, so
// a run of lines shares one paragraph, broken by line separators: shown, copied and
// read back as plain text they are the same lines, at a quarter of the cost.
constexpr int LinesPerParagraph = 64;

// A search's lines are not an edit of the user's: no undo may take them away, and only
// 清除结果 empties the pane. Switching the history off also forgets the user's earlier
// edits: the pane's undo history starts again after each batch.
class TUndoSuspended {
  public:
    explicit TUndoSuspended(QTextDocument& document)
        : FDocument(document), FUndoRedo(document.isUndoRedoEnabled()) {
        document.setUndoRedoEnabled(false);
    }
    ~TUndoSuspended() { FDocument.setUndoRedoEnabled(FUndoRedo); }
    TUndoSuspended(const TUndoSuspended&) = delete;
    TUndoSuspended& operator=(const TUndoSuspended&) = delete;

  private:
    QTextDocument& FDocument;
    bool FUndoRedo;
};
} // namespace

QString TPaneWriter::Take(TPaneBatch&& batch) {
    if (FOutOfMemory) return {};
    try {
        return Put(std::move(batch));
    } catch (const std::bad_alloc&) {
        FOutOfMemory = true;
        batch.text = QString();
        ShowOutOfMemory();
        return {};
    }
}

void TPaneWriter::ShowOutOfMemory() {
    try {
        TPaneBatch failed{TPaneBatch::TKind::count, QString::fromStdString(FormatCountLine(-1)),
                          true};
        Put(std::move(failed));
    } catch (const std::bad_alloc&) {
        // Not even the failure's line fits: the pane keeps what it holds.
    }
}

QString TPaneWriter::Put(TPaneBatch&& batch) {
    QTextDocument& document = *FPane.document();
    const TUndoSuspended undoSuspended(document);
    using TKind = TPaneBatch::TKind;
    if ((batch.kind == TKind::listed || batch.kind == TKind::ahead) && !FCountPosition) {
        // appendPlainText starts a new line unless the pane is empty, as adding a line does.
        FPane.appendPlainText(batch.kind == TKind::ahead ? batch.text : QString());
        FCountPosition = document.lastBlock().position();
        FCountShown = batch.kind == TKind::ahead;
        if (FCountShown) return {};
    }
    if (batch.kind != TKind::count || !FCountPosition) {
        FPane.appendPlainText(batch.text);
        // The batch's text ends the document, before its closing paragraph separator.
        const int start = document.characterCount() - 1 - static_cast<int>(batch.text.size());
        for (TCutLine& cut : batch.cutLines) {
            QTextBlock block = document.findBlock(start + static_cast<int>(cut.offset));
            block.setUserData(
                new TWholeLine(std::move(cut.utf8), block.length() - 1, cut.keptCharacters));
        }
        batch.text.resize(0);
        return std::move(batch.text);
    }
    QTextCursor cursor(&document);
    cursor.setPosition(*FCountPosition);
    if (batch.failed) { // no line of a broken result stays
        cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    } else if (std::exchange(FCountShown, false)) { // the server's count line stands
        FCountPosition.reset();
        return {};
    }
    FCountShown = false;
    // In an empty pane the listing's first line shares the paragraph held for the count.
    if (cursor.block().length() > 1) batch.text += u'\n';
    cursor.insertText(batch.text);
    FCountPosition.reset();
    return {};
}

TMemoLineSink::TMemoLineSink(QPlainTextEdit& memo)
    : FOwnWriter(std::in_place, memo), FOutlet(*FOwnWriter) {}

TMemoLineSink::~TMemoLineSink() {
    try {
        Flush();
    } catch (...) {
        // Only memory exhaustion can get here; the pane keeps what it had.
    }
}

void TMemoLineSink::Add(const std::string& line) {
    if (FOutOfMemory) return;
    try {
        Collect(line, false);
    } catch (const std::bad_alloc&) {
        GiveUpForMemory();
    }
}

void TMemoLineSink::AddRow(const TResultRow& row, bool advanced) {
    if (FOutOfMemory) return;
    try {
        FLine.clear();
        AppendResultLine(FLine, row, advanced);
        Collect(FLine, true);
    } catch (const std::bad_alloc&) {
        GiveUpForMemory();
    }
}

void TMemoLineSink::GiveUpForMemory() {
    // The reading stops and the count shows the failure, in place of the lines.
    FOutOfMemory = true;
    QString().swap(FPending);
    std::vector<TCutLine>().swap(FPendingCut);
    FPendingLines = 0;
    std::string().swap(FLine);
}

void TMemoLineSink::AddCountAhead(std::int32_t count) {
    if (FOutOfMemory) return;
    Flush();
    FOutlet.Take({TPaneBatch::TKind::ahead, QString::fromStdString(FormatCountLine(count)), false});
}

void TMemoLineSink::AddCount(std::int32_t count) {
    Flush();
    FOutlet.Take(
        {TPaneBatch::TKind::count, QString::fromStdString(FormatCountLine(count)), count < 0});
}

void TMemoLineSink::Collect(std::string_view line, bool listed) {
    if (FPendingLines > 0 && FPendingListed != listed) Flush();
    FPendingListed = listed;
    if (line.size() > static_cast<std::size_t>(MaxShownLineCharacters) && CollectCut(line)) {
        if (FPending.size() >= MaxPendingCharacters) Flush();
        return;
    }
    // Each line is decoded on its own, as QString::fromUtf8 decodes it (a value may hold
    // bytes that are not UTF-8: a cut sequence at a line's end stays that line's), but
    // straight into the batch, which keeps its buffer from one batch to the next.
    const qsizetype start = FPending.size();
    const qsizetype needed =
        start + 1 + FDecoder.requiredSpace(static_cast<qsizetype>(line.size()));
    // Grown by doubling up to a whole batch, not reserved whole at once: a search of a
    // few lines needs no 8 MB, which a small address space may not have to give.
    if (needed > FPending.capacity())
        FPending.reserve(std::max(
            needed, std::min(2 * FPending.capacity() + 4096, MaxPendingCharacters + 1024)));
    FPending.resize(needed);
    QChar* out = FPending.data() + start;
    if (FPendingLines > 0)
        *out++ = FPendingLines % LinesPerParagraph == 0 || FParagraphEnds
                     ? QChar(u'\n')
                     : QChar(QChar::LineSeparator);
    FParagraphEnds = false;
    out = FDecoder.appendToBuffer(out,
                                  QByteArrayView(line.data(), static_cast<qsizetype>(line.size())));
    FPending.truncate(out - FPending.constData());
    ++FPendingLines;
    if (FPending.size() >= MaxPendingCharacters) Flush();
}

bool TMemoLineSink::CollectCut(std::string_view line) {
    // No character takes more than 3 bytes of UTF-8 per UTF-16 code unit, so this start
    // decodes to more characters than are kept, and as the whole line's start does.
    const qsizetype lineBytes = static_cast<qsizetype>(line.size());
    const qsizetype startBytes = std::min(lineBytes, 3 * MaxShownLineCharacters + 4);
    QString shown = FDecoder(QByteArrayView(line.data(), startBytes));
    if (startBytes == lineBytes && shown.size() <= MaxShownLineCharacters) return false;
    qsizetype kept = MaxShownLineCharacters;
    if (shown.at(kept - 1).isHighSurrogate()) --kept;
    shown.truncate(kept);
    shown += cutMark(lineBytes);
    QByteArray whole(line.data(), lineBytes);
    if (FPendingLines > 0) FPending += u'\n';
    FPendingCut.push_back({FPending.size(), std::move(whole), kept});
    FPending += shown;
    ++FPendingLines;
    FParagraphEnds = true;
    return true;
}

void TMemoLineSink::Flush() {
    if (FPendingLines == 0) return;
    const TPaneBatch::TKind kind =
        FPendingListed ? TPaneBatch::TKind::listed : TPaneBatch::TKind::lines;
    FPendingLines = 0;
    FParagraphEnds = false;
    FPending = FOutlet.Take(
        {kind, std::exchange(FPending, QString()), false, std::exchange(FPendingCut, {})});
}
