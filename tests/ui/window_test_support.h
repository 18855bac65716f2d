// What the window tests share: a closer for the modal message boxes that a handler
// opens, and the pane's lines.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QList>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QStringList>
#include <QTimer>

namespace windowtest {

struct TShownBox {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttons = 0;     // how many buttons the box offers
    QString okText;      // the OK button's caption
    const QWidget* parent = nullptr;
    QString paneWhileUp; // what the result pane held while the box was shown
};

// Dismisses every message box that comes up while it lives, by its OK button, and
// records each; a box nobody expected shows in shown, never as a hang.
class TBoxCloser : public QObject {
public:
    explicit TBoxCloser(const QPlainTextEdit* pane = nullptr) : FPane(pane) {
        connect(&FTimer, &QTimer::timeout, this, &TBoxCloser::closeModalBox);
        FTimer.start(10);
    }

    QList<TShownBox> shown;

private:
    void closeModalBox() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible()) return;
        QAbstractButton* ok = box->button(QMessageBox::Ok);
        TShownBox record{box->windowTitle(), box->text(), box->icon(),
                         static_cast<int>(box->buttons().size()),
                         ok != nullptr ? ok->text() : QString(), box->parentWidget(),
                         FPane ? FPane->toPlainText() : QString()};
        shown.append(record);
        if (ok != nullptr) ok->click();
        else box->reject();
    }

    const QPlainTextEdit* FPane;
    QTimer FTimer;
};

inline QStringList paneLines(const QPlainTextEdit* pane) {
    const QString text = pane->toPlainText();
    return text.isEmpty() ? QStringList() : text.split(u'\n');
}

} // namespace windowtest
