// The windows' designed screen positions are pixels at 96 dpi; scaled with the screen, a
// window at its scaled designed position can reach past a small screen's edges.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

// Where a frame of the given size stands: at the designed place when it lies within the
// area there, else moved just enough to lie within it. A frame larger than the area
// keeps its top-left corner in the area, so the caption bar stays reachable.
QPoint placeWithin(QPoint designed, QSize frame, const QRect& area);

// Moves the window's frame to its designed position within its screen's available area.
// The frame's size is known only once the window manager has framed the window, so the
// window is placed again then, once.
void placeAtDesignedPosition(QWidget& window, QPoint designed);
