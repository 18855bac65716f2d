#include "screen_placement.h"

#include <algorithm>
#include <cmath>

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace {

int placeAlong(int designed, int length, int first, int end) {
    return std::max(first, std::min(designed, end - length));
}

QRect availableAreaFor(const QWidget& window, QPoint designed) {
    const QScreen* screen = QGuiApplication::screenAt(designed);
    if (screen == nullptr) screen = window.screen();
    return screen != nullptr ? screen->availableGeometry() : QRect();
}

// Places the window again when the window manager has framed it: on the first move
// of the window's own after it is shown, which is the window manager putting the frame
// in place. Any other move or an activation ends the watch too, so that a window the
// user has moved stays where they put it.
class TFramedPlacement : public QObject {
  public:
    TFramedPlacement(QWidget& window, QPoint designed) : QObject(&window), FDesigned(designed) {
        window.installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        auto& window = static_cast<QWidget&>(*watched);
        if (event->type() == QEvent::Show) {
            FShown = true;
        } else if (event->type() == QEvent::Move && FShown) {
            if (event->spontaneous()) Place(window);
            StopWatching(window);
        } else if (event->type() == QEvent::WindowActivate) {
            StopWatching(window);
        }
        return false;
    }

    void Place(QWidget& window) const {
        const QRect area = availableAreaFor(window, FDesigned);
        if (area.isEmpty()) return;
        QSize frame = window.frameGeometry().size();
        // At a fractional scale the screen's, the frame's and the position's sizes in
        // device-independent pixels are each rounded: allow for a pixel either way.
        const qreal scale = window.devicePixelRatioF();
        if (scale != std::floor(scale)) frame += QSize(2, 2);
        const QPoint target = placeWithin(FDesigned, frame, area);
        if (target != window.pos()) window.move(target);
    }

  private:
    void StopWatching(QWidget& window) {
        window.removeEventFilter(this);
        deleteLater();
    }

    QPoint FDesigned;
    bool FShown = false;
};

} // namespace

QPoint placeWithin(QPoint designed, QSize frame, const QRect& area) {
    return {placeAlong(designed.x(), frame.width(), area.left(), area.left() + area.width()),
            placeAlong(designed.y(), frame.height(), area.top(), area.top() + area.height())};
}

void placeAtDesignedPosition(QWidget& window, QPoint designed) {
    auto* placement = new TFramedPlacement(window, designed);
    window.move(designed);
    placement->Place(window); // with the frame as far as it is known yet
}
