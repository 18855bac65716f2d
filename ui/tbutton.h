// A push button as the windows are designed with: never a default button, but Enter
// presses it while it has the focus, as the space bar does.
#pragma once

#include <QKeyEvent>
#include <QPushButton>

class TButton : public QPushButton {
    Q_OBJECT
  public:
    using QPushButton::QPushButton;

  protected:
    void keyPressEvent(QKeyEvent* event) override {
        // QPushButton answers Enter only as an (auto-)default button, which would also
        // let Enter in an edit box of a dialog press it.
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
            !event->isAutoRepeat()) {
            click();
            return;
        }
        QPushButton::keyPressEvent(event);
    }
};
