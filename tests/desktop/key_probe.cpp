// Grabs a key with the program's X11 grab and says what happened on standard output:
// "grabbed", "held", "invalid" or "unavailable"; once grabbed, "pressed" for each press, until
// it is ended. A second key is a marker: "marked" when it is pressed, after the lines of every
// key pressed before it (both come in order on the one connection).
#include <QGuiApplication>
#include <cstdio>

#include "desktop/X11Key.h"

int main(int argc, char** argv) {
  QGuiApplication application(argc, argv);
  ui::TX11KeyGrab grab;
  grab.pressed = [] {
    std::puts("pressed");
    std::fflush(stdout);
  };
  using TGrab = ui::IKeyGrab::TGrab;
  ui::TX11KeyGrab marker;
  marker.pressed = [] {
    std::puts("marked");
    std::fflush(stdout);
  };
  if (argc > 2 && marker.Grab(QString::fromLocal8Bit(argv[2])) != TGrab::Grabbed) {
    std::puts("no marker");
    return 1;
  }
  const TGrab answer = grab.Grab(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString());
  std::puts(answer == TGrab::Grabbed   ? "grabbed"
            : answer == TGrab::Held    ? "held"
            : answer == TGrab::Invalid ? "invalid"
                                       : "unavailable");
  std::fflush(stdout);
  return answer == TGrab::Grabbed ? application.exec() : 0;
}
