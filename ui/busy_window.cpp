#include "busy_window.h"

#include <utility>

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QKeyEvent>
#include <QWidget>
#include <QWindow>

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

} // namespace

class TBusyWindow::TInputDropper : public QObject {
  public:
    // Without a window, it only drops.
    explicit TInputDropper(QWidget* window = nullptr, std::function<void()> stop = {})
        : FWindow(window), FStop(std::move(stop)) {}
    void Install() { qApp->installEventFilter(this); }
    void Remove() { qApp->removeEventFilter(this); }
    bool CloseAsked() const { return FCloseAsked; }

  protected:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        // A close request from the desktop (the close box, Alt+F4) is the user's input
        // too; a window that the code closes sends no spontaneous close event.
        if (event->type() == QEvent::Close && event->spontaneous()) {
            if (InWindow(receiver) && FStop) {
                FCloseAsked = true;
                FStop();
            }
            event->ignore();
            return true;
        }
        if (event->type() == QEvent::KeyPress && FStop &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && InWindow(receiver))
            FStop();
        return isInput(event->type());
    }

  private:
    // The main window itself, its platform window, or one of its controls.
    bool InWindow(QObject* receiver) const {
        if (FWindow == nullptr) return false;
        if (auto* widget = qobject_cast<QWidget*>(receiver)) return widget->window() == FWindow;
        if (auto* window = qobject_cast<QWindow*>(receiver))
            return window == FWindow->windowHandle();
        return false;
    }

    QWidget* FWindow;
    std::function<void()> FStop;
    bool FCloseAsked = false;
};

namespace {

// Qt's connection to the window system reads its events on a thread of its own; a round
// trip collects the latest, and the passes hand them all to the application, where a
// dropper takes the input out.
void collectPendingEvents() {
    QGuiApplication::sync();
}

} // namespace

void dropPendingInput() {
    TBusyWindow::TInputDropper dropper;
    dropper.Install();
    collectPendingEvents();
    dropper.Remove();
}

TBusyWindow::TBusyWindow(QWidget& window, std::function<void()> stop)
    : FDropper(std::make_unique<TInputDropper>(&window, std::move(stop))) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    FDropper->Install();
    // The cursor request goes out in the round trip, before the search takes its time.
    collectPendingEvents();
}

TBusyWindow::~TBusyWindow() {
    collectPendingEvents();
    FDropper->Remove();
    QApplication::restoreOverrideCursor();
}

void TBusyWindow::BeginNotice() {
    collectPendingEvents();
    FDropper->Remove();
    QApplication::setOverrideCursor(Qt::ArrowCursor);
}

void TBusyWindow::EndNotice() {
    QApplication::restoreOverrideCursor();
    FDropper->Install();
    collectPendingEvents();
}

bool TBusyWindow::CloseAsked() const {
    return FDropper->CloseAsked();
}
