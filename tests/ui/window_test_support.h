// What the window tests share: the windows' controls, found by their designer names
// (the windows keep their designs private), the two windows opened as the application
// opens them, a closer for the modal message boxes that a handler opens, the pane's
// lines, and the test program's entry point.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <memory>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include "app/application.h"
#include "db/mysql.h"
#include "ui/Unit2.h"
#include "ui/main.h"

namespace windowtest {

template <class Control> Control* control(const QWidget& window, const char* name) {
    auto* found = window.findChild<Control*>(QString::fromLatin1(name));
    if (found == nullptr) qFatal("the window has no control %s", name);
    return found;
}

// The main window's controls, as main.ui names them.
struct Form1Controls {
    explicit Form1Controls(const QWidget& form)
        : Button1(control<QPushButton>(form, "Button1")),
          Button2(control<QPushButton>(form, "Button2")),
          Button3(control<QPushButton>(form, "Button3")), Edit1(control<QLineEdit>(form, "Edit1")),
          Edit2(control<QLineEdit>(form, "Edit2")), Edit3(control<QLineEdit>(form, "Edit3")),
          Edit4(control<QLineEdit>(form, "Edit4")), Edit5(control<QLineEdit>(form, "Edit5")),
          Edit6(control<QLineEdit>(form, "Edit6")), Edit7(control<QLineEdit>(form, "Edit7")),
          Edit8(control<QLineEdit>(form, "Edit8")), Edit9(control<QLineEdit>(form, "Edit9")),
          Label1(control<QLabel>(form, "Label1")), Label2(control<QLabel>(form, "Label2")),
          Label3(control<QLabel>(form, "Label3")), Label4(control<QLabel>(form, "Label4")),
          Label5(control<QLabel>(form, "Label5")), Memo1(control<QPlainTextEdit>(form, "Memo1")),
          CB1(control<QCheckBox>(form, "CB1")) {}
    QPushButton *Button1, *Button2, *Button3;
    QLineEdit *Edit1, *Edit2, *Edit3, *Edit4, *Edit5, *Edit6, *Edit7, *Edit8, *Edit9;
    QLabel *Label1, *Label2, *Label3, *Label4, *Label5;
    QPlainTextEdit* Memo1;
    QCheckBox* CB1;
};

// The About window's controls, as Unit2.ui names them.
struct Form2Controls {
    explicit Form2Controls(const QWidget& about)
        : Label1(control<QLabel>(about, "Label1")), Label2(control<QLabel>(about, "Label2")),
          Label3(control<QLabel>(about, "Label3")),
          Button1(control<QPushButton>(about, "Button1")) {}
    QLabel *Label1, *Label2, *Label3;
    QPushButton* Button1;
};

// Both windows as the application creates them, the main window shown and active; the
// tests of one window share it. Closing puts back the client library that a test may
// have replaced by a missing one.
struct Windows {
    std::unique_ptr<TForm1> form;
    std::unique_ptr<TForm2> about;
    std::unique_ptr<Form1Controls> ui;
    std::unique_ptr<Form2Controls> aboutUi;

    bool open() {
        form = std::make_unique<TForm1>(TConnectionChoice{});
        Form1 = form.get();
        about = std::make_unique<TForm2>(form.get());
        Form2 = about.get();
        ui = std::make_unique<Form1Controls>(*form);
        aboutUi = std::make_unique<Form2Controls>(*about);
        form->show();
        return QTest::qWaitForWindowActive(form.get());
    }

    void close() {
        Form2 = nullptr;
        Form1 = nullptr;
        aboutUi.reset();
        ui.reset();
        about.reset();
        form.reset();
        if (!mysql::ClientLibraryLoaded()) mysql::LoadClientLibrary();
    }
};

// The fixture of the tests that open both windows for each test function: QtTest runs
// the inherited init and cleanup around each one, and the test reaches the windows and
// their controls by these members.
class WindowsFixture : public QObject {
    Q_OBJECT

  protected:
    Windows FWindows;
    TForm1* FForm = nullptr;
    TForm2* FAbout = nullptr;
    Form1Controls* FUi = nullptr;
    Form2Controls* FAboutUi = nullptr;

  private slots:
    void init() {
        QVERIFY(FWindows.open());
        FForm = FWindows.form.get();
        FAbout = FWindows.about.get();
        FUi = FWindows.ui.get();
        FAboutUi = FWindows.aboutUi.get();
    }

    void cleanup() { FWindows.close(); }
};

struct ShownBox {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttons = 0; // how many buttons the box offers
    QString okText;  // the OK button's caption
    const QWidget* parent = nullptr;
    QString paneWhileUp; // what the result pane held while the box was shown
    int width = 0;       // the box's own width
    QFont font;          // the box's font
};

// Dismisses every message box that comes up while it lives, by its OK button, and
// records each; a box nobody expected shows in shown, never as a hang.
class BoxCloser : public QObject {
  public:
    explicit BoxCloser(const QPlainTextEdit* pane = nullptr) : FPane(pane) {
        connect(&FTimer, &QTimer::timeout, this, &BoxCloser::closeModalBox);
        FTimer.start(10);
    }

    QList<ShownBox> shown;

  private:
    void closeModalBox() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible()) return;
        QAbstractButton* ok = box->button(QMessageBox::Ok);
        ShownBox record{box->windowTitle(),
                        box->text(),
                        box->icon(),
                        static_cast<int>(box->buttons().size()),
                        ok != nullptr ? ok->text() : QString(),
                        box->parentWidget(),
                        FPane ? FPane->toPlainText() : QString(),
                        box->width(),
                        box->font()};
        shown.append(record);
        if (ok != nullptr)
            ok->click();
        else
            box->reject();
    }

    const QPlainTextEdit* FPane;
    QTimer FTimer;
};

inline QStringList paneLines(const QPlainTextEdit* pane) {
    const QString text = pane->toPlainText();
    return text.isEmpty() ? QStringList() : text.split(u'\n');
}

// The pane's lines with each line that tells why a search failed cut after its step and
// the library's number ("原因：connect: 1045"), or after the step where the search gave up
// itself ("原因：deadline:"): the library's own words vary.
inline QStringList paneLinesReasonsCut(const QPlainTextEdit* pane) {
    static const QRegularExpression reason(QString::fromUtf8("^(原因：[^:]*:( [0-9]+)?).*$"));
    QStringList lines = paneLines(pane);
    for (QString& line : lines)
        line.replace(reason, QStringLiteral("\\1"));
    return lines;
}

// What the process writes to standard error while it lives.
class StderrCapture {
  public:
    StderrCapture() : FFile(std::tmpfile()), FSaved(dup(STDERR_FILENO)) {
        std::fflush(stderr);
        dup2(fileno(FFile), STDERR_FILENO);
    }
    ~StderrCapture() {
        restore();
        std::fclose(FFile);
    }
    QString text() {
        restore();
        std::rewind(FFile);
        QByteArray bytes;
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, FFile)) > 0;)
            bytes.append(buffer, n);
        return QString::fromUtf8(bytes);
    }

  private:
    void restore() {
        if (FSaved < 0) return;
        std::fflush(stderr);
        dup2(FSaved, STDERR_FILENO);
        close(FSaved);
        FSaved = -1;
    }
    std::FILE* FFile;
    int FSaved;
};

// Replaces the client library by one that is not there: searches then fail to connect
// without any server.
inline void hideClientLibrary() {
    mysql::FreeClientLibrary();
    mysql::LoadClientLibrary("/nonexistent/libmariadb-missing.so.3");
}

// Runs the test object's slots in the application as navlook has it, the client
// library loaded; the test, not the windows, ends the run.
template <class Test> int runWindowTest(int argc, char** argv) {
    TApplication application(argc, argv);
    application.setQuitOnLastWindowClosed(false);
    mysql::LoadClientLibrary();
    Test test;
    const int status = QTest::qExec(&test, argc, argv);
    mysql::FreeClientLibrary();
    return status;
}

} // namespace windowtest
