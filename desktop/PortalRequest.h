#pragma once

// The calls of the freedesktop desktop portal (org.freedesktop.portal.Desktop on the session
// bus): each is answered later, by the Response signal of a Request object whose path the
// caller can tell in advance from its handle token.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <map>

class QWidget;

namespace ui {

namespace portal {

extern const QString kService;
extern const QString kPath;

// The Request's answers.
constexpr unsigned kSuccess = 0;
constexpr unsigned kCancelled = 1;
constexpr unsigned kOther = 2;

// A value as it came off the bus, its variants taken off.
QVariant Unwrapped(QVariant value);
// A vardict, whether it came as a map or as a QDBusArgument.
QVariantMap MapOf(const QVariant& value);
// An object path may come as a path or as a string (a session handle is a string).
QString PathOf(const QVariant& value);
// The portal's name of window for the dialogs it shows ("x11:ID"); empty where it cannot be
// named (a Wayland window would need an exported handle Qt does not give).
QString ParentWindow(QWidget* window);

}  // namespace portal

// The calls made to one interface of the portal, waiting for their answers.
class TPortalRequests : public QObject {
  Q_OBJECT
 public:
  using TResponse = std::function<void(unsigned code, const QVariantMap& results)>;

  TPortalRequests(QDBusConnection bus, QString interface, QObject* parent = nullptr);

  // Calls method of the interface with arguments and the options last; response gets the
  // Response of its Request, or code kOther with "error" in results when the call itself
  // failed.
  void Ask(const QString& method, QVariantList arguments, QVariantMap options, TResponse response);
  // No answer still to come is handed on.
  void ForgetAll();
  // Whether the interface is there at all (its version property at least 1); answered later.
  void Probe(std::function<void(bool offered)> answer);

 private slots:
  void Responded(const QDBusMessage& signal);

 private:
  void Forget(const QString& requestPath);
  QString RequestPath(const QString& token) const;

  QDBusConnection bus_;
  const QString interface_;
  std::map<QString, TResponse> waiting_;  // by the Request object's path
};

}  // namespace ui
