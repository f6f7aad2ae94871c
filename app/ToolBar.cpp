#include "app/ToolBar.h"

#include <QToolBar>
#include <QToolButton>
#include <algorithm>

namespace app {

QToolButton* AddToolButton(QToolBar& bar, const QIcon& icon, const QString& hint, int left) {
  auto* button = new QToolButton(&bar);
  button->setIcon(icon);
  button->setIconSize(QSize(16, 16));
  button->setToolButtonStyle(Qt::ToolButtonIconOnly);
  button->setAutoRaise(true);
  button->setFocusPolicy(Qt::NoFocus);
  button->setToolTip(hint);
  button->setGeometry(left, 0, 23, 22);
  bar.resize(std::max(bar.width(), left + 23), bar.height());
  return button;
}

}  // namespace app
