// The message boxes' common make: the application's title as caption, and a box wide
// enough to show that caption whole.
#pragma once

#include <QMessageBox>

// A modal box over parent with the application's title, the text and one OK button.
// Qt sizes a box by its text and leaves too little room for the caption beside a
// frame's icon and buttons (a short notice showed its title as "Na...ok"), so the box
// is made as wide as the caption needs in a title bar.
void showBox(QMessageBox::Icon icon, const QString& text, QWidget* parent);

// The width that a frame needs for the title: the text in a bold face, and room for
// the frame's icon and its three buttons with their spacing.
int titleBarWidth(const QString& title, const QFont& font);
