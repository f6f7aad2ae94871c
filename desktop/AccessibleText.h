#pragma once

// The text a program gives assistive technologies at a point of the screen, read over the
// accessibility bus (AT-SPI) the screen readers use: exact, fast and in any language where the
// program offers it (GTK, Qt, browsers, office programs). Blocking calls with a short
// timeout, for the thread that reads text.

#include <QPoint>
#include <QRect>
#include <QString>
#include <optional>

namespace ui {

struct TTextAtPoint {
  QString line;         // the line of text at the point
  qsizetype index = 0;  // of the character at the point in line
  QRect character;      // that character's box on the screen
};

class TAccessibleText {
 public:
  // timeoutMs: the longest one call may take; a bus slower than that is not waited for.
  explicit TAccessibleText(int timeoutMs = 120);
  ~TAccessibleText();
  TAccessibleText(const TAccessibleText&) = delete;
  TAccessibleText& operator=(const TAccessibleText&) = delete;

  // The text at at (screen pixels) of the program with process pid (0: whichever has a window
  // there); never this program's own. Nothing without a bus, without such a program, without
  // text there.
  std::optional<TTextAtPoint> At(QPoint at, qint64 pid);

 private:
  bool Connect();

  int timeoutMs_;
  QString name_;  // of our connection to the accessibility bus, once made
  bool tried_ = false;
};

}  // namespace ui
