#include "message_box.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QSpacerItem>

#include "ui/application_title.h"

int titleBarWidth(const QString& title, const QFont& font) {
    QFont bold = font;
    bold.setBold(true); // desktops commonly draw captions in bold
    const QFontMetrics metrics(bold);
    // A title bar's buttons are about as high as the bar, a line and some margin.
    const int square = metrics.height() + 8;
    return metrics.horizontalAdvance(title) + 6 * square;
}

void showBox(QMessageBox::Icon icon, const QString& text, QWidget* parent) {
    QMessageBox box(icon, applicationTitle(), text, QMessageBox::Ok, parent);
    // QMessageBox fixes its own size from its layout: a spacer across the whole grid is
    // what widens it.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(titleBarWidth(box.windowTitle(), box.font()), 0,
                                      QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    box.exec();
}
