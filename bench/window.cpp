// The window's search, timed offscreen: from Button3Click until it returns with every
// line in the result pane; then 清除结果.
//   navlook-bench-window [--esc] HOST USER PASSWORD ROWS [NAME]
// Prints "SECONDS LINES RSS_KIB FIRST_SECONDS BUSY_SECONDS ESC_SECONDS": the handler's wall
// time, the lines the pane then holds, the resident memory once 清除结果 has emptied it,
// the time from the press to the first line in the pane, the longest the window's thread
// took to handle an event posted to it during the search (as a ping is one), and, with
// --esc, the time from an Esc pressed as the first listed lines reach
// the pane until the window is ready again (0 without).
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <thread>

#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "db/mysql.h"
#include "ui/designed_fonts.h"
#include "ui/main.h"

namespace {

using TClock = std::chrono::steady_clock;

long residentKib() {
    long pages = 0, resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

double secondsBetween(TClock::time_point from, TClock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

// On a thread of its own: posts an event to the window's thread, waits for it to be
// handled, then 10 ms, and again, until stopped.
class TProbe final : public QObject {
  public:
    void Start() {
        FThread = std::thread([this] {
            std::unique_lock lock(FMutex);
            while (!FStop) {
                FAnswered = false;
                const TClock::time_point asked = TClock::now();
                QCoreApplication::postEvent(this, new QEvent(QEvent::User));
                FChanged.wait(lock, [this] { return FAnswered || FStop; });
                if (FAnswered) FLongest = std::max(FLongest, secondsBetween(asked, TClock::now()));
                FChanged.wait_for(lock, std::chrono::milliseconds(10), [this] { return FStop; });
            }
        });
    }
    // The longest wait for an answer.
    double Stop() {
        {
            const std::lock_guard lock(FMutex);
            FStop = true;
            FChanged.notify_all();
        }
        FThread.join();
        QCoreApplication::removePostedEvents(this);
        return FLongest;
    }
    bool event(QEvent* event) override {
        if (event->type() != QEvent::User) return QObject::event(event);
        const std::lock_guard lock(FMutex);
        FAnswered = true;
        FChanged.notify_all();
        return true;
    }

  private:
    std::thread FThread;
    std::mutex FMutex;
    std::condition_variable FChanged;
    bool FAnswered = false;
    bool FStop = false;
    double FLongest = 0;
};

} // namespace

int main(int argc, char** argv) {
    const bool esc = argc > 1 && std::strcmp(argv[1], "--esc") == 0;
    if (esc) {
        --argc;
        ++argv;
    }
    if (argc != 5 && argc != 6) {
        std::fprintf(stderr,
                     "usage: navlook-bench-window [--esc] HOST USER PASSWORD ROWS [NAME]\n");
        return 2;
    }
    int qtArgc = 1;
    QApplication application(qtArgc, argv);
    substituteDesignedFonts();
    mysql::LoadClientLibrary();

    {
        TForm1 form(TConnectionChoice{});
        Form1 = &form;
        // The window keeps its design private; its controls go by their designer names.
        auto box = [&form](const char* name) { return form.findChild<QLineEdit*>(name); };
        box("Edit1")->setText(QString::fromUtf8(argv[1]));
        box("Edit2")->setText(QString::fromUtf8(argv[2]));
        box("Edit3")->setText(QString::fromUtf8(argv[3]));
        box("Edit4")->setText(QString::fromUtf8(argv[4]));
        for (const char* filter : {"Edit5", "Edit6", "Edit7", "Edit8", "Edit9"})
            box(filter)->clear();
        if (argc == 6) box("Edit6")->setText(QString::fromUtf8(argv[5]));
        form.findChild<QCheckBox*>("CB1")->setChecked(false);
        auto* pane = form.findChild<QPlainTextEdit*>("Memo1");
        form.show();
        QApplication::processEvents();

        TClock::time_point start, firstLine, escPressed;
        bool escSent = false;
        QObject::connect(pane->document(), &QTextDocument::contentsChanged, pane, [&] {
            const TClock::time_point now = TClock::now();
            if (firstLine == TClock::time_point()) firstLine = now;
            // The first listed lines: beyond the connect and count lines.
            if (esc && !escSent && pane->document()->characterCount() > 200) {
                escSent = true;
                escPressed = now;
                // As the key reaches the window: through the application's event delivery.
                QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QApplication::sendEvent(pane, &press);
            }
        });
        // A probe that asks the window's thread, every 10 ms, to handle an event, as the
        // desktop's ping is one, and keeps the longest it waited for the answer.
        TProbe probe;
        start = TClock::now();
        probe.Start();
        form.Button3Click();
        const TClock::time_point end = TClock::now();
        const double busy = probe.Stop();

        // Lines as the pane gives them back: a paragraph may hold several.
        qsizetype lines = 0;
        {
            const QString text = pane->toPlainText();
            lines = text.isEmpty() ? 0 : text.count(u'\n') + 1;
        }
        form.Button1Click();
        QApplication::processEvents();
        const double first = firstLine == TClock::time_point() ? secondsBetween(start, end)
                                                               : secondsBetween(start, firstLine);
        const double ready = escSent ? secondsBetween(escPressed, end) : 0;
        std::printf("%.6f %lld %ld %.6f %.6f %.6f\n", secondsBetween(start, end),
                    static_cast<long long>(lines), residentKib(), first, std::max(busy, 0.0),
                    ready);
        Form1 = nullptr;
    }
    mysql::FreeClientLibrary();
    return 0;
}
