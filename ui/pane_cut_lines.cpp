#include "pane_cut_lines.h"

#include <algorithm>

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace {

QString groupedThousands(qsizetype number) {
    QString digits = QString::number(number);
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, u',');
    return digits;
}

// A paragraph's whole line, while it still shows as the pane cut it: a line the user
// has since edited is taken as it stands.
const TWholeLine* wholeLineOf(const QTextBlock& block) {
    const auto* whole = dynamic_cast<const TWholeLine*>(block.userData());
    if (whole == nullptr || block.length() - 1 != whole->ShownCharacters()) return nullptr;
    return whole;
}

// As the pane's own copy gives plain text: its line and paragraph breaks as line feeds,
// a no-break space as a blank.
void makePlain(QString& text) {
    for (QChar& c : text) {
        if (c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = u'\n';
        else if (c == QChar::Nbsp)
            c = u' ';
    }
}

bool selectionHoldsCutLine(const QPlainTextEdit& pane) {
    const QTextCursor cursor = pane.textCursor();
    if (!cursor.hasSelection()) return false;
    const QTextDocument& document = *pane.document();
    const int end = cursor.selectionEnd();
    for (QTextBlock block = document.findBlock(cursor.selectionStart());
         block.isValid() && block.position() <= end; block = block.next())
        if (wholeLineOf(block) != nullptr) return true;
    return false;
}

void copyWhole(const QPlainTextEdit& pane) {
    QGuiApplication::clipboard()->setText(selectedPaneText(pane));
}

void cutWhole(QPlainTextEdit& pane) {
    copyWhole(pane);
    pane.textCursor().removeSelectedText();
}

// Installed on the pane for its keys and on its viewport for its context menu.
class TCutLineCopier : public QObject {
  public:
    explicit TCutLineCopier(QPlainTextEdit& pane) : QObject(&pane), FPane(pane) {}

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (!selectionHoldsCutLine(FPane)) return false;
            if (key->matches(QKeySequence::Copy)) {
                copyWhole(FPane);
                return true;
            }
            if (key->matches(QKeySequence::Cut) && !FPane.isReadOnly()) {
                cutWhole(FPane);
                return true;
            }
            return false;
        }
        if (event->type() == QEvent::ContextMenu && selectionHoldsCutLine(FPane)) {
            // Qt's own menu, its Copy and Cut doing the pane's whole copy.
            const auto* request = static_cast<QContextMenuEvent*>(event);
            QMenu* menu = FPane.createStandardContextMenu(request->pos());
            menu->setAttribute(Qt::WA_DeleteOnClose);
            if (auto* copy = menu->findChild<QAction*>(QStringLiteral("edit-copy"))) {
                QObject::disconnect(copy, &QAction::triggered, nullptr, nullptr);
                QObject::connect(copy, &QAction::triggered, &FPane,
                                 [pane = &FPane] { copyWhole(*pane); });
            }
            if (auto* cut = menu->findChild<QAction*>(QStringLiteral("edit-cut"))) {
                QObject::disconnect(cut, &QAction::triggered, nullptr, nullptr);
                QObject::connect(cut, &QAction::triggered, &FPane,
                                 [pane = &FPane] { cutWhole(*pane); });
            }
            menu->popup(request->globalPos());
            return true;
        }
        return false;
    }

  private:
    QPlainTextEdit& FPane;
};

} // namespace

QString cutMark(qsizetype wholeBytes) {
    return QStringLiteral("… [截断：整行 %1 字节]").arg(groupedThousands(wholeBytes));
}

QString selectedPaneText(const QPlainTextEdit& pane) {
    const QTextCursor cursor = pane.textCursor();
    if (!cursor.hasSelection()) return {};
    const QTextDocument& document = *pane.document();
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();
    QString text;
    for (QTextBlock block = document.findBlock(start); block.isValid() && block.position() <= end;
         block = block.next()) {
        if (block.position() > start) text += u'\n';
        const qsizetype from = std::max(start - block.position(), 0);
        const qsizetype to = std::min(end - block.position(), block.length() - 1);
        const TWholeLine* whole = wholeLineOf(block);
        // Up to the mark the shown line is the whole one's start; taking in any of the
        // mark takes the whole line's rest.
        if (whole != nullptr && to > whole->KeptCharacters()) {
            text += QString::fromUtf8(whole->Utf8()).mid(std::min(from, whole->KeptCharacters()));
        } else {
            QString shown = block.text().mid(from, to - from);
            makePlain(shown);
            text += shown;
        }
    }
    return text;
}

void copyCutLinesWhole(QPlainTextEdit& pane) {
    auto* copier = new TCutLineCopier(pane);
    pane.installEventFilter(copier);
    pane.viewport()->installEventFilter(copier);
}
