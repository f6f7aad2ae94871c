#pragma once

// The main window's tool bar over the entry frame: buttons of a picture only, each 23 x 22.

#include <QIcon>
#include <QString>

class QToolBar;
class QToolButton;

namespace app {

// A button of bar at left, the bar widened to hold it.
QToolButton* AddToolButton(QToolBar& bar, const QIcon& icon, const QString& hint, int left);

}  // namespace app
