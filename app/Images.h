#pragma once

// The program's images. The tool bars' come from the user's icon theme by their freedesktop
// names, else from our own scalable drawings (installed in the data folder's icons/ and built
// into the program), so they stay sharp at any scale.

#include <QIcon>
#include <QString>

namespace app {

// The theme's icon of name, else our drawing of that name; null when neither exists.
QIcon ToolImage(const QString& name);

QIcon CopyImage();            // edit-copy: two overlapping sheets
QIcon SpeakerImage();         // audio-volume-high: a loudspeaker with sound waves
QIcon BackImage();            // go-previous
QIcon ForwardImage();         // go-next
QIcon StarImage(bool saved);  // starred when the word is in the wordbook, else non-starred
QIcon SelectionImage();       // a pointer over a selected line (no freedesktop name fits)
QIcon ApplicationIcon();

}  // namespace app
