#include "application.h"

#include <exception>

#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>

#include "ui/accessibility.h"
#include "ui/designed_fonts.h"
#include "ui/handler_errors.h"
#include "ui/main.h"
#include "ui/message_box.h"
#include "ui/paint_threads.h"

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
    substituteDesignedFonts();
    installAccessibility();
    keepPaintingThreads();
    // Without a catalogue for the user's languages (an English desktop, or Qt's
    // translations not installed) Qt keeps its English texts. The C locale is English
    // whatever LANGUAGE lists, as gettext has it.
    if (QLocale().language() != QLocale::C &&
        FQtTexts.load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(&FQtTexts);
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    try {
        const bool handled = QApplication::notify(receiver, event);
        handlers::rethrowKeptError(); // what a handler of this event raised
        return handled;
    } catch (const std::exception& error) {
        ShowException(QString::fromUtf8(error.what()));
    } catch (...) {
        ShowException(QStringLiteral("Unknown error"));
    }
    return false;
}

void TApplication::ShowException(const QString& message) {
    QWidget* parent = Form1 != nullptr ? static_cast<QWidget*>(Form1) : activeWindow();
    showBox(QMessageBox::Critical, message + u'.', parent);
}
