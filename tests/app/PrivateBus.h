#pragma once

// A session bus of the test's own (dbus-daemon --session), on which a test plays the desktop's
// portal and the program.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <utility>

namespace apptest {

class TPrivateBus {
 public:
  ~TPrivateBus() { Stop(); }
  // False when no daemon could be started.
  bool Start(int waitMs) {
    daemon_.start(QStringLiteral("dbus-daemon"),
                  {QStringLiteral("--session"), QStringLiteral("--nofork"),
                   QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
    if (!daemon_.waitForStarted() || !daemon_.waitForReadyRead(waitMs)) return false;
    address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    return true;
  }
  QDBusConnection Connect(const QString& name) {
    names_ << name;
    return QDBusConnection::connectToBus(address_, name);
  }
  void Stop() {
    for (const QString& name : std::exchange(names_, {})) {
      QDBusConnection::disconnectFromBus(name);
    }
    if (daemon_.state() != QProcess::NotRunning) {
      daemon_.kill();
      daemon_.waitForFinished();
    }
  }

 private:
  QProcess daemon_;
  QString address_;
  QStringList names_;
};

// The Request object a portal's call is answered on, named by its caller and its handle token.
inline QString RequestPathOf(const QDBusMessage& call, const QVariantMap& options) {
  const QString sender = call.service().mid(1).replace(QLatin1Char('.'), QLatin1Char('_'));
  return QStringLiteral("/org/freedesktop/portal/desktop/request/") + sender + QLatin1Char('/') +
         options.value(QStringLiteral("handle_token")).toString();
}

// The portal's answer on request.
inline void Respond(QDBusConnection& bus, const QString& request, unsigned code,
                    const QVariantMap& results) {
  QDBusMessage signal = QDBusMessage::createSignal(
      request, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
  signal << code << results;
  bus.send(signal);
}

}  // namespace apptest
