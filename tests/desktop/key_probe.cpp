// Grabs a key with the program's X11 grab and says what happened on standard output:
// "grabbed", "held", "invalid" or "unavailable"; once grabbed, "pressed" for each press, until
// it is ended.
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
  const TGrab answer = grab.Grab(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString());
  std::puts(answer == TGrab::Grabbed   ? "grabbed"
            : answer == TGrab::Held    ? "held"
            : answer == TGrab::Invalid ? "invalid"
                                       : "unavailable");
  std::fflush(stdout);
  return answer == TGrab::Grabbed ? application.exec() : 0;
}
