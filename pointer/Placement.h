#pragma once

// Where the popup of a word pointed at goes: below the line, never over the word.

#include <QPoint>
#include <QRect>
#include <QSize>

namespace pointer {

// The popup's frame for a word on line (screen coordinates) with the pointer at x: below the
// line, or above it where the room (the screen's free area) has no space below; moved
// sideways to stay on the screen, never onto the line. Where neither side has the height, the
// side with more room, cut to the room.
QRect PlaceBelowLine(const QRect& line, int x, QSize popup, const QRect& room);

}  // namespace pointer
