#include "pointer/Placement.h"

#include <algorithm>

namespace pointer {

namespace {

// Air between the line and the popup, so its border does not touch the letters.
constexpr int kGap = 4;

}  // namespace

QRect PlaceBelowLine(const QRect& line, int x, QSize popup, const QRect& room) {
  const int below = room.bottom() - (line.bottom() + kGap);
  const int above = (line.top() - kGap) - room.top();
  QRect frame(QPoint(x - popup.width() / 3, 0), popup);
  if (below >= popup.height() || below >= above) {
    frame.moveTop(line.bottom() + 1 + kGap);
    if (frame.height() > below) frame.setHeight(std::max(0, below));
  } else {
    frame.setHeight(std::min(popup.height(), std::max(0, above)));
    frame.moveBottom(line.top() - 1 - kGap);
  }
  frame.moveLeft(std::clamp(frame.left(), room.left(),
                            std::max(room.left(), room.right() - frame.width() + 1)));
  return frame;
}

}  // namespace pointer
