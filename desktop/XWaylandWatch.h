#pragma once

// The X11 primary selection on an X connection of the program's own, for a native Wayland
// window in a session whose compositor passes selections on to XWayland (GNOME's Mutter).

#include <memory>

#include "desktop/SelectionWatch.h"

namespace ui {

// Null when no X display can be reached or it lacks the XFIXES extension.
std::unique_ptr<TSelectionWatch> OpenXWaylandWatch();

}  // namespace ui
