#pragma once

// Whether a mouse button is held down anywhere on the desktop, also over other programs'
// windows, which send the program no events of their own.

namespace ui {

// True while a button is down on the X11 display the program runs on; false on any other
// platform, where nothing outside the program's own windows can be seen.
bool PointerButtonDown();

}  // namespace ui
