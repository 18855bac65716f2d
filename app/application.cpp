#include "application.h"

#include <exception>

#include <QMessageBox>

#include "ui/application_title.h"
#include "ui/designed_fonts.h"

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
    SubstituteDesignedFonts();
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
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
