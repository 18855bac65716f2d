#include "pane_line_selection.h"

#include <algorithm>

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QEvent>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocumentFragment>
#include <QTextLayout>

namespace {

// The first position of a line and the one after its end.
struct TLineSpan {
    int start = 0;
    int end = 0;
};

// The line that holds a position: the text between the block's bounds and its line
// separators, with the character that ends it (a line separator, or the block's end when
// another block follows). The block's layout knows its lines, so a long block is not read.
TLineSpan lineAt(const QTextDocument& document, int position) {
    const QTextBlock block = document.findBlock(position);
    if (!block.isValid()) return {position, position};
    const int blockEnd = block.position() + block.length() - 1; // its paragraph separator
    TLineSpan span{block.position(), blockEnd};
    const QTextLayout* layout = block.layout();
    const QTextLine line =
        layout != nullptr ? layout->lineForTextPosition(position - block.position()) : QTextLine();
    if (line.isValid()) {
        span.start = block.position() + line.textStart();
        span.end = std::min(span.start + line.textLength(), blockEnd);
        if (span.end > span.start && document.characterAt(span.end - 1) == QChar::LineSeparator)
            --span.end;
    } else {
        // Not laid out: the separators are looked for in the text.
        const QString text = block.text();
        const int offset = position - block.position();
        const int before = text.lastIndexOf(QChar::LineSeparator, std::max(0, offset - 1));
        const int after = text.indexOf(QChar::LineSeparator, offset);
        if (before >= 0 && before < offset) span.start = block.position() + before + 1;
        if (after >= 0) span.end = block.position() + after;
    }
    // The document's own last separator cannot be selected.
    if (span.end < document.characterCount() - 1) ++span.end;
    return span;
}

// On the pane's viewport, which receives its mouse events. Qt takes a press for the third
// click when it comes within the double-click interval of a double-click and near it; so
// does this, and keeps the press from Qt's text control, which would select the block.
class TLineSelector : public QObject {
  public:
    explicit TLineSelector(QPlainTextEdit& pane) : QObject(&pane), FPane(pane) {}

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::MouseButtonDblClick: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton) {
                FSinceDoubleClick.start();
                FDoubleClickPoint = mouse->position().toPoint();
            }
            return false;
        }
        case QEvent::MouseButtonPress: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::LeftButton || !isThirdClick(mouse->position().toPoint()))
                return false;
            FAnchor = lineAt(*FPane.document(), positionAt(mouse->position().toPoint()));
            select(FAnchor.start, FAnchor.end);
            FSelecting = true;
            return true;
        }
        case QEvent::MouseMove: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (!FSelecting) return false;
            if (!(mouse->buttons() & Qt::LeftButton)) {
                FSelecting = false;
                return false;
            }
            const TLineSpan pointed =
                lineAt(*FPane.document(), positionAt(mouse->position().toPoint()));
            if (pointed.start < FAnchor.start)
                select(FAnchor.end, pointed.start);
            else
                select(FAnchor.start, std::max(FAnchor.end, pointed.end));
            return true;
        }
        case QEvent::MouseButtonRelease:
            if (!FSelecting || static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton)
                return false;
            FSelecting = false;
            // What Qt's control does on the release of a selecting press: the selection
            // becomes the desktop's primary selection, where it has one.
            if (QClipboard* clipboard = QApplication::clipboard(); clipboard->supportsSelection())
                clipboard->setText(FPane.textCursor().selection().toPlainText(),
                                   QClipboard::Selection);
            return true;
        default:
            return false;
        }
    }

  private:
    bool isThirdClick(QPoint point) const {
        return FSinceDoubleClick.isValid() &&
               FSinceDoubleClick.elapsed() < QApplication::doubleClickInterval() &&
               (point - FDoubleClickPoint).manhattanLength() < QApplication::startDragDistance();
    }

    int positionAt(QPoint point) const { return FPane.cursorForPosition(point).position(); }

    void select(int anchor, int position) {
        QTextCursor cursor = FPane.textCursor();
        cursor.setPosition(anchor);
        cursor.setPosition(position, QTextCursor::KeepAnchor);
        FPane.setTextCursor(cursor);
    }

    QPlainTextEdit& FPane;
    QElapsedTimer FSinceDoubleClick;
    QPoint FDoubleClickPoint;
    // The line of the third click, while its button is held.
    TLineSpan FAnchor;
    bool FSelecting = false;
};

} // namespace

void selectLineOnTripleClick(QPlainTextEdit& pane) {
    pane.viewport()->installEventFilter(new TLineSelector(pane));
}
