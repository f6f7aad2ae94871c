#pragma once

// The X server's time for a window's requests. Qt stamps an activation with the time of the
// last event it saw, which for a program asked from outside (over the session bus) can be long
// past: the server then ignores a focus change older than the last one, and a window manager
// takes it for a stale request.

class QWidget;

namespace ui {

// Brings Qt's idea of the X server's time up to now, through a property change on window that
// the server answers with its time; returns once Qt has taken that time (or after two seconds
// without an answer). Does nothing on platforms other than X11.
void CatchUpWithServerTime(QWidget& window);

}  // namespace ui
