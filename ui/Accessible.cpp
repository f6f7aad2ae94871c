#include "ui/Accessible.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QWidget>

namespace ui {

namespace {

QString StripAmpersands(QString text) {
  // "&&" is a drawn ampersand; a lone "&" marks the shortcut letter.
  text.replace(QLatin1String("&&"), QStringLiteral("\x01"));
  text.remove(QLatin1Char('&'));
  text.replace(QStringLiteral("\x01"), QStringLiteral("&"));
  return text;
}

// A label reacts to clicks when it shows the hand pointer.
bool ClickableLabel(const QWidget& w) {
  return qobject_cast<const QLabel*>(&w) != nullptr && w.testAttribute(Qt::WA_SetCursor) &&
         w.cursor().shape() == Qt::PointingHandCursor;
}

bool Reachable(const QWidget& w) {
  if (qobject_cast<const QScrollBar*>(&w) != nullptr) return false;
  if (qobject_cast<const QAbstractScrollArea*>(w.parentWidget()) != nullptr) return false;
  return qobject_cast<const QAbstractButton*>(&w) != nullptr ||
         qobject_cast<const QLineEdit*>(&w) != nullptr ||
         qobject_cast<const QComboBox*>(&w) != nullptr ||
         qobject_cast<const QAbstractScrollArea*>(&w) != nullptr || ClickableLabel(w);
}

// What the control shows as its own text.
QString Caption(const QWidget& w) {
  if (const auto* b = qobject_cast<const QAbstractButton*>(&w)) return StripAmpersands(b->text());
  if (const auto* l = qobject_cast<const QLabel*>(&w)) return l->text();
  return {};
}

QString Hint(const QWidget& w) {
  if (!w.toolTip().isEmpty()) return w.toolTip();
  if (const auto* e = qobject_cast<const QLineEdit*>(&w)) return e->placeholderText();
  return {};
}

// The frame a control lies in: a group box holding it, or one of its siblings that it is drawn
// over (mode buttons placed on a frame they are no children of).
const QGroupBox* Frame(const QWidget& w) {
  for (const QWidget* p = w.parentWidget(); p != nullptr && !p->isWindow(); p = p->parentWidget()) {
    if (const auto* box = qobject_cast<const QGroupBox*>(p)) return box;
  }
  if (w.parentWidget() == nullptr) return nullptr;
  for (const QObject* o : w.parentWidget()->children()) {
    const auto* box = qobject_cast<const QGroupBox*>(o);
    if (box != nullptr && box != &w && box->geometry().contains(w.geometry())) return box;
  }
  return nullptr;
}

}  // namespace

void NameControls(QWidget& window) {
  for (QWidget* w : window.findChildren<QWidget*>()) {
    if (!Reachable(*w)) continue;
    const QString caption = Caption(*w);
    const QString hint = Hint(*w);
    const QGroupBox* frame = Frame(*w);
    const QString frameTitle = frame != nullptr ? StripAmpersands(frame->title()) : QString();
    QString name = w->accessibleName();
    if (name.isEmpty() && caption.isEmpty()) {
      name = !hint.isEmpty() ? hint : frameTitle;
      w->setAccessibleName(name);
    }
    if (name.isEmpty()) name = caption;
    if (w->accessibleDescription().isEmpty()) {
      const QString description = !hint.isEmpty() && hint != name ? hint : frameTitle;
      if (description != name) w->setAccessibleDescription(description);
    }
  }
}

}  // namespace ui
