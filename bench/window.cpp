// The window's search, timed offscreen: from Button3Click until it returns with every
// line in the result pane; then 清除结果.
//   navlook-bench-window HOST USER PASSWORD ROWS [NAME]
// Prints "SECONDS LINES RSS_KIB": the handler's wall time, the lines the pane then holds
// and the resident memory once 清除结果 has emptied it.
#include <chrono>
#include <cstdio>
#include <fstream>

#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "db/mysql.h"
#include "ui/designed_fonts.h"
#include "ui/main.h"

namespace {

long residentKib() {
    long pages = 0, resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 5 && argc != 6) {
        std::fprintf(stderr, "usage: navlook-bench-window HOST USER PASSWORD ROWS [NAME]\n");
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
        form.show();
        QApplication::processEvents();

        const auto start = std::chrono::steady_clock::now();
        form.Button3Click();
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;

        // Lines as the pane gives them back: a paragraph may hold several.
        qsizetype lines = 0;
        {
            const QString text = form.findChild<QPlainTextEdit*>("Memo1")->toPlainText();
            lines = text.isEmpty() ? 0 : text.count(u'\n') + 1;
        }
        form.Button1Click();
        QApplication::processEvents();
        std::printf("%.6f %lld %ld\n", elapsed.count(), static_cast<long long>(lines),
                    residentKib());
        Form1 = nullptr;
    }
    mysql::FreeClientLibrary();
    return 0;
}
