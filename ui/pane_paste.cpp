#include "pane_paste.h"

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>

namespace {

bool offersAFormat(QClipboard::Mode mode) {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData(mode);
    return data != nullptr && !data->formats().isEmpty();
}

// Installed on the pane for its keys and on its viewport for its mouse buttons.
class TPasteGuard : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->matches(QKeySequence::Paste))
            return !offersAFormat(QClipboard::Clipboard);
        // Qt pastes the selection on the middle button's release.
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(event)->button() == Qt::MiddleButton &&
            QGuiApplication::clipboard()->supportsSelection())
            return !offersAFormat(QClipboard::Selection);
        return false;
    }
};

} // namespace

void guardPasteIntoPane(QPlainTextEdit& pane) {
    auto* guard = new TPasteGuard(&pane);
    pane.installEventFilter(guard);
    pane.viewport()->installEventFilter(guard);
}
