// The windows are designed in faces that Linux does not have ("MS Sans Serif" for the
// main window, "Tahoma" for the About window, 8 points = 11 pixels at 96 dpi).
#pragma once

// Maps each designed face to installed ones whose metrics at the designed size keep
// every caption inside its designed box. Call before the first window is created.
void substituteDesignedFonts();

class QWidget;

// Gives the window's edit boxes a narrow face at the designed size: they hold data, and
// the time box's designed text, an operator and fourteen digits, is wider than its box
// in the faces that keep the captions in place.
void useNarrowFaceInEditBoxes(QWidget& window);
