#include "application.h"

#include <exception>

#include <QMessageBox>

#include "ui/application_title.h"
#include "ui/designed_fonts.h"
#include "ui/handler_errors.h"

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
    SubstituteDesignedFonts();
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    try {
        const bool handled = QApplication::notify(receiver, event);
        handlers::RethrowKeptError(); // what a handler of this event raised
        return handled;
    } catch (const std::exception& error) {
        ShowException(QString::fromUtf8(error.what()));
    } catch (...) {
        ShowException(QStringLiteral("Unknown error"));
    }
    return false;
}

void TApplication::ShowException(const QString& message) {
    QMessageBox box(QMessageBox::Critical, ApplicationTitle(), message + u'.', QMessageBox::Ok,
                    activeWindow());
    box.exec();
}
