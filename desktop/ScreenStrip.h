#pragma once

// The pixels around the pointer on an X11 screen, read from the root window on a connection of
// our own (MIT-SHM where the server offers it). Taken only when asked, kept in memory only.
// For the thread that reads text: one object per thread.

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>
#include <memory>
#include <optional>

namespace ui {

struct TPointerPlace {
  QPoint at;       // on the screen, in the server's pixels
  qint64 pid = 0;  // the process of the window under it (_NET_WM_PID), 0: not known
};

struct TStrip {
  QImage image;     // null when refused
  QPoint origin;    // its top left on the screen
  QString failure;  // why it is null
};

class TX11Screen {
 public:
  TX11Screen();  // on $DISPLAY; Available() says whether there is one
  ~TX11Screen();
  TX11Screen(const TX11Screen&) = delete;
  TX11Screen& operator=(const TX11Screen&) = delete;

  bool Available() const;
  std::optional<TPointerPlace> Pointer();
  // The pixels of rect, cut to the screen.
  TStrip Grab(QRect rect);

 private:
  struct TImpl;
  std::unique_ptr<TImpl> impl_;
};

// The strip read around a point: wide enough for a long word on either side, tall enough for
// the lines above and below (a word hyphenated at a line end goes on there), and no larger:
// the engine's time grows with every line and column it is given.
QRect StripAround(QPoint at);
// The strip around at cut short of cover (our popup, in the server's pixels) above or below
// it, so that what is grabbed is the page and not the popup. Nothing when cover lies over the
// pointer's own line: only hiding it uncovers the word.
std::optional<QRect> StripBeside(QPoint at, const QRect& cover);

}  // namespace ui
