// The window's search, timed offscreen: from Button3Click until it returns with every
// line in the result pane.
//   navlook-bench-window HOST USER PASSWORD ROWS
// Prints "SECONDS LINES": the handler's wall time and the lines the pane then holds.
#include <chrono>
#include <cstdio>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "db/mysql.h"
#include "ui/designed_fonts.h"
#include "ui/main.h"

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: navlook-bench-window HOST USER PASSWORD ROWS\n");
        return 2;
    }
    int qtArgc = 1;
    QApplication application(qtArgc, argv);
    SubstituteDesignedFonts();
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
        form.findChild<QCheckBox*>("CB1")->setChecked(false);
        form.show();
        QApplication::processEvents();

        const auto start = std::chrono::steady_clock::now();
        form.Button3Click();
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;

        // Lines as the pane gives them back: a paragraph may hold several.
        const QString text = form.findChild<QPlainTextEdit*>("Memo1")->toPlainText();
        const qsizetype lines = text.isEmpty() ? 0 : text.count(u'\n') + 1;
        std::printf("%.6f %lld\n", elapsed.count(), static_cast<long long>(lines));
        Form1 = nullptr;
    }
    mysql::FreeClientLibrary();
    return 0;
}
