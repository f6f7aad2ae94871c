#pragma once

// Names for assistive technology (a screen reader through Qt's AT-SPI bridge), taken from the
// texts a window already shows: captions, hints and the titles of the frames controls lie in.

class QWidget;

namespace ui {

// Gives every control inside window that a user can reach (buttons, boxes, lists, views,
// clickable labels) an accessible name and description where it has none of its own. A
// control's caption is its name; a control without one (a picture button, an edit box, a
// list) is named by its hint, else by the title of its frame. The description is the hint
// where that did not name it, else the frame's title. Names given already are kept, so it can
// run again after controls are added.
void NameControls(QWidget& window);

}  // namespace ui
