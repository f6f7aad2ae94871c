#pragma once

// The desktop's global shortcuts portal (org.freedesktop.portal.GlobalShortcuts on the session
// bus; KDE Plasma 5.27 has a back end for it). Every call is answered later by a Request
// object's Response signal; the key lives in a session of the portal's, for as long as this
// object holds it.

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariantMap>
#include <functional>

#include "desktop/GlobalShortcut.h"
#include "desktop/PortalRequest.h"

namespace ui {

// One shortcut as the portal passes it: its id and its properties (a(sa{sv})).
struct TPortalShortcutSpec {
  QString id;
  QVariantMap properties;
};
QDBusArgument& operator<<(QDBusArgument& argument, const TPortalShortcutSpec& spec);
const QDBusArgument& operator>>(const QDBusArgument& argument, TPortalShortcutSpec& spec);

// A vardict's value as it came off the bus: a QDBusArgument for anything nested.
QList<TPortalShortcutSpec> PortalShortcutsOf(const QVariant& value);

class TPortalShortcut : public TGlobalShortcut {
  Q_OBJECT
 public:
  struct TKey {
    QString id;
    QString description;
    // As the freedesktop shortcuts specification writes keys ("CTRL+ALT+d"); only a wish.
    QString preferredTrigger;
  };

  explicit TPortalShortcut(TKey key, QDBusConnection bus = QDBusConnection::sessionBus(),
                           QObject* parent = nullptr);
  // The first key is the one Activated and the binding's answer speak of; the others are bound
  // in the same session, and OtherActivated names them.
  explicit TPortalShortcut(QList<TKey> keys, QDBusConnection bus = QDBusConnection::sessionBus(),
                           QObject* parent = nullptr);
  ~TPortalShortcut() override;

  void Probe(std::function<void(bool offered)> answer) override;
  void Bind(QWidget* window, std::function<void(const TBinding&)> done) override;
  void Release() override;

 private slots:
  void ShortcutActivated(const QDBusMessage& signal);

 private:
  void Request(QWidget* window, std::function<void(const TBinding&)> done);
  QList<TPortalShortcutSpec> Shortcuts() const;
  // What a Response of CreateSession or BindShortcuts says of the key.
  TBinding Answer(unsigned code, const QVariantMap& results) const;
  // Drops the answers of calls made before the last Release.
  std::function<bool()> StillWanted() const;

  const QList<TKey> keys_;
  QDBusConnection bus_;
  QString session_;
  TPortalRequests requests_;
  unsigned releases_ = 0;
};

}  // namespace ui

Q_DECLARE_METATYPE(ui::TPortalShortcutSpec)
