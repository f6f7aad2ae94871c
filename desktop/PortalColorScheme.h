#pragma once

// The desktop's colour scheme from the freedesktop settings portal on the session bus
// (org.freedesktop.portal.Settings, `org.freedesktop.appearance` `color-scheme`). GNOME and
// KDE offer it through their portal back ends; without a bus or a portal nothing is answered.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

#include "ui/Appearance.h"

namespace ui {

class TPortalColorScheme : public QObject, public IColorSchemePortal {
  Q_OBJECT
 public:
  // The session bus unless another connection is given.
  explicit TPortalColorScheme(QDBusConnection bus = QDBusConnection::sessionBus(),
                              QObject* parent = nullptr);

  // Asks once, waiting at most a moment so that start-up never hangs on the bus; a portal
  // that is slower (still being started) answers later. Then follows the portal's changes.
  void Watch(std::function<void(unsigned)> changed) override;

  // The preference in a reply of ReadOne (a variant) or of the older Read (a variant holding a
  // variant); nothing when the reply holds no number.
  static std::optional<unsigned> PreferenceOf(const QDBusMessage& reply);

 private slots:
  // org.freedesktop.portal.Settings.SettingChanged(group, key, value).
  void SettingChanged(const QDBusMessage& signal);

 private:
  void Answer(const QDBusMessage& reply);
  QDBusMessage Call(const QString& method, int timeoutMs);

  QDBusConnection bus_;
  std::function<void(unsigned)> changed_;
};

}  // namespace ui
