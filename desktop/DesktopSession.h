#pragma once

// What kind of desktop session the program runs in, and what follows from it: which of Qt's
// window system plugins to use, and how a selection made in another program can reach the
// selection popup. Pure functions of what the session tells, so that every kind of session
// can be tried without one.

#include <QByteArray>
#include <QString>
#include <vector>

namespace ui {

// The Qt platform plugins to try, best first (QT_QPA_PLATFORM's form), for a session with these
// variables; empty when the user chose (qtPlatform set). A Wayland session gets a native window,
// with XWayland as the fallback; elsewhere X11 as before, Wayland only as a fallback.
QByteArray PreferredPlatforms(const QByteArray& qtPlatform, const QByteArray& sessionType,
                              const QByteArray& waylandDisplay);

// A global the Wayland compositor offers.
struct TWaylandGlobal {
  QByteArray name;
  unsigned version = 0;
};

struct TSessionFacts {
  QByteArray desktop;                   // XDG_CURRENT_DESKTOP
  bool windowOnWayland = false;         // the program's own window is a native Wayland one
  bool waylandReached = false;          // a Wayland compositor answered on our own connection
  std::vector<TWaylandGlobal> offered;  // what it offers
  bool x11Display = false;              // DISPLAY names a display (XWayland in a Wayland session)
};

enum class TSelectionBackend {
  QtClipboard,     // the window's own X11 connection, through Qt (X11 sessions, XWayland clients)
  ExtDataControl,  // ext-data-control-v1 on a Wayland connection of our own
  WlrDataControl,  // zwlr_data_control_manager_v1 (version 2: the primary selection)
  XWayland,        // XWayland's primary selection on an X connection of our own (GNOME)
  None,            // nothing can watch: only a key asks for the selection
};

TSelectionBackend ChooseSelectionBackend(const TSessionFacts& facts);
const char* BackendName(TSelectionBackend backend);

// The facts of this process's session; the compositor's globals come from a connection opened
// and closed for the purpose.
TSessionFacts CurrentSessionFacts();

}  // namespace ui
