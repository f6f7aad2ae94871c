/*
 * Sends calls to one interface of the freedesktop desktop portal and routes each later answer to
 * its caller. Ask makes a fresh handle token, derives the Request path the portal will use, files
 * the callback in waiting_ under that path and listens for that path's Response before sending the
 * call. Responded, or a failed call, then takes the callback out, stops listening and runs it
 * once. The portal helpers take D-Bus wrappers off replies and name a parent window; the
 * screenshot and shortcut code use them too.
 */
#include "desktop/PortalRequest.h"

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QWidget>
#include <atomic>
#include <utility>

namespace ui {

namespace portal {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");

// Loops rather than unwrapping once, since a value may come as a variant holding a variant.
QVariant Unwrapped(QVariant value) {
  while (value.metaType() == QMetaType::fromType<QDBusVariant>()) {
    value = qvariant_cast<QDBusVariant>(value).variant();
  }
  return value;
}

QVariantMap MapOf(const QVariant& value) {
  // A vardict received inside a message is still marshalled as a QDBusArgument and must be
  // demarshalled; anything else goes through toMap, which gives an empty map for a non-map.
  if (value.metaType() == QMetaType::fromType<QDBusArgument>()) {
    return qdbus_cast<QVariantMap>(value.value<QDBusArgument>());
  }
  return value.toMap();
}

QString PathOf(const QVariant& value) {
  const QVariant plain = Unwrapped(value);
  if (plain.metaType() == QMetaType::fromType<QDBusObjectPath>()) {
    return plain.value<QDBusObjectPath>().path();
  }
  return plain.toString();
}

QString ParentWindow(QWidget* window) {
  // Only under X11 can a window be named: the top-level window's id in hex, so id 0x3a00007 gives
  // "x11:3a00007"; with no window or another platform the empty string leaves the dialog without a
  // parent.
  if (window == nullptr || QGuiApplication::platformName() != QLatin1String("xcb")) return {};
  return QStringLiteral("x11:") + QString::number(window->window()->winId(), 16);
}

}  // namespace portal

namespace {

const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");

// Tokens unique in the process: every interface's requests share the bus connection's paths.
QString NextToken() {
  static std::atomic<unsigned> tokens{0};
  return QStringLiteral("qinghe%1").arg(++tokens);
}

}  // namespace

TPortalRequests::TPortalRequests(QDBusConnection bus, QString interface, QObject* parent)
    : QObject(parent), bus_(std::move(bus)), interface_(std::move(interface)) {}

void TPortalRequests::Probe(std::function<void(bool offered)> answer) {
  if (!bus_.isConnected()) {
    answer(false);
    return;
  }
  // The portal lists an interface only when one of the desktop's back ends implements it.
  QDBusMessage call = QDBusMessage::createMethodCall(
      portal::kService, portal::kPath, QStringLiteral("org.freedesktop.DBus.Properties"),
      QStringLiteral("Get"));
  call << interface_ << QStringLiteral("version");
  // The watcher is parented to this object and deleted later once it fires; an error reply, no
  // argument, a non-number or a version of 0 all answer false.
  auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this,
          [answer = std::move(answer)](QDBusPendingCallWatcher* done) {
            done->deleteLater();
            const QDBusMessage reply = QDBusPendingReply<>(*done).reply();
            answer(reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
                   portal::Unwrapped(reply.arguments().constFirst()).toUInt() >= 1);
          });
}

QString TPortalRequests::RequestPath(const QString& token) const {
  QString sender = bus_.baseService();
  // Example: unique name ":1.42" and token "qinghe7" give
  // /org/freedesktop/portal/desktop/request/1_42/qinghe7.
  if (sender.startsWith(QLatin1Char(':'))) sender.remove(0, 1);
  sender.replace(QLatin1Char('.'), QLatin1Char('_'));
  return portal::kPath + QStringLiteral("/request/") + sender + QLatin1Char('/') + token;
}

void TPortalRequests::Ask(const QString& method, QVariantList arguments, QVariantMap options,
                          TResponse response) {
  if (!bus_.isConnected()) {
    response(portal::kOther, {{QStringLiteral("error"), QStringLiteral("no session bus")}});
    return;
  }
  const QString token = NextToken();
  options.insert(QStringLiteral("handle_token"), token);
  arguments << options;
  // Listened to before the call: the answer may come before the call's own reply.
  const QString expected = RequestPath(token);
  waiting_[expected] = std::move(response);
  bus_.connect(portal::kService, expected, kRequest, QStringLiteral("Response"), this,
               SLOT(Responded(QDBusMessage)));
  QDBusMessage call =
      QDBusMessage::createMethodCall(portal::kService, portal::kPath, interface_, method);
  call.setArguments(arguments);
  auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this,
          [this, expected](QDBusPendingCallWatcher* done) {
            done->deleteLater();
            const auto found = waiting_.find(expected);
            if (found == waiting_.end()) return;  // answered already, or forgotten
            const QDBusMessage reply = QDBusPendingReply<>(*done).reply();
            if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
              // The callback is moved out and its entry forgotten before it runs, so the callback
              // may call Ask or ForgetAll without touching an entry still in use; Responded does
              // the same.
              const TResponse failed = std::move(found->second);
              Forget(expected);
              failed(portal::kOther,
                     {{QStringLiteral("error"),
                       reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage()}});
              return;
            }
            // An older portal names the Request its own way.
            const QString path = portal::PathOf(reply.arguments().constFirst());
            // An empty or matching path leaves the wait as it is; otherwise the callback is moved
            // under the portal's path, and that path's Response is listened to instead.
            if (path.isEmpty() || path == expected) return;
            TResponse moved = std::move(found->second);
            Forget(expected);
            waiting_[path] = std::move(moved);
            bus_.connect(portal::kService, path, kRequest, QStringLiteral("Response"), this,
                         SLOT(Responded(QDBusMessage)));
          });
}

void TPortalRequests::Forget(const QString& requestPath) {
  waiting_.erase(requestPath);
  bus_.disconnect(portal::kService, requestPath, kRequest, QStringLiteral("Response"), this,
                  SLOT(Responded(QDBusMessage)));
}

// Forget erases the first entry on each pass, so the loop ends with the map empty and every
// Response subscription dropped.
void TPortalRequests::ForgetAll() {
  while (!waiting_.empty()) Forget(waiting_.begin()->first);
}

void TPortalRequests::Responded(const QDBusMessage& signal) {
  const auto found = waiting_.find(signal.path());
  if (found == waiting_.end()) return;
  const TResponse response = std::move(found->second);
  Forget(signal.path());
  const QVariantList arguments = signal.arguments();
  // A Response carries a code and a results vardict; with no arguments the code is kOther, and
  // without a second argument the results are empty.
  const unsigned code = arguments.isEmpty() ? portal::kOther : arguments[0].toUInt();
  response(code, arguments.size() > 1 ? portal::MapOf(arguments[1]) : QVariantMap());
}

}  // namespace ui
