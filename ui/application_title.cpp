/*
 * Builds the title from the path's text alone; the file need not exist.
 */
#include "application_title.h"

#include <QCoreApplication>
#include <QFileInfo>

QString applicationTitleFor(const QString& executablePath) {
    QString name = QFileInfo(executablePath).fileName();
    // Without a dot indexOf gives -1, which truncate would take as 0, emptying the name; ".nav"
    // does end up empty.
    name.truncate(name.indexOf(u'.') < 0 ? name.size() : name.indexOf(u'.'));
    if (name.isEmpty()) return name;
    return name.left(1).toUpper() + name.mid(1).toLower();
}

QString applicationTitle() {
    return applicationTitleFor(QCoreApplication::applicationFilePath());
}
