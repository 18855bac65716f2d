#include "busy_window.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>

namespace {

bool isInput(QEvent::Type type) {
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
        return true;
    default:
        return false;
    }
}

class TInputDropper : public QObject {
  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        // A close request from the desktop (the close box, Alt+F4) is the user's input
        // too; a window that the code closes sends no spontaneous close event.
        if (event->type() == QEvent::Close && event->spontaneous()) {
            event->ignore();
            return true;
        }
        return isInput(event->type());
    }
};

// Runs pass with the input taken out of whatever it delivers.
template <class Pass> void withoutInput(Pass pass) {
    TInputDropper dropper;
    qApp->installEventFilter(&dropper);
    pass();
    qApp->removeEventFilter(&dropper);
}

// A cursor change is a request to the window system that Qt sends when its event loop
// next runs; a search does not let it run, so the request goes out here, in a round
// trip that also takes in what the window system has queued by now.
void showCursorNow() {
    withoutInput([] { QGuiApplication::sync(); });
}

} // namespace

void dropPendingInput() {
    // Qt's connection to the window system reads its events on a thread of its own, also
    // while a search blocks this one; a round trip collects the latest, and the passes
    // hand them all to the application, where the filter takes the input out.
    withoutInput([] { QGuiApplication::sync(); });
}

TBusyWindow::TBusyWindow() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    showCursorNow();
}

TBusyWindow::~TBusyWindow() {
    dropPendingInput();
    QApplication::restoreOverrideCursor();
}

void TBusyWindow::BeginNotice() {
    dropPendingInput();
    QApplication::setOverrideCursor(Qt::ArrowCursor);
}

void TBusyWindow::EndNotice() {
    QApplication::restoreOverrideCursor();
    showCursorNow();
}
