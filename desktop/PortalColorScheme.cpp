/*
 * Reads the desktop's light or dark preference from the freedesktop portal's Settings interface
 * and follows its changes. Watch stores the callback, subscribes to SettingChanged, then reads the
 * current value with a short blocking call. It tries ReadOne first and falls back to Read. When
 * that call times out, Read is sent again without blocking and answered later. Replies and signals
 * both go through Number, so the callback only ever gets a non-negative integer.
 */
#include "desktop/PortalColorScheme.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariant>

#include "desktop/PortalRequest.h"

namespace ui {

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kGroup = QStringLiteral("org.freedesktop.appearance");
const QString kKey = QStringLiteral("color-scheme");
// A running portal answers in a few milliseconds; one being started by the bus may take
// seconds, and start-up does not wait for that.
constexpr int kFirstAnswerMs = 250;

// Any integer type is accepted. Negatives and every other type give nothing: Int -1 is rejected,
// UInt 1 gives 1.
std::optional<unsigned> Number(const QVariant& value) {
  switch (value.metaType().id()) {
    case QMetaType::UInt:
    case QMetaType::Int:
    case QMetaType::UChar:
    case QMetaType::UShort:
    case QMetaType::Short:
    case QMetaType::ULongLong:
    case QMetaType::LongLong:
      if (value.toLongLong() >= 0) return static_cast<unsigned>(value.toULongLong());
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

}  // namespace

TPortalColorScheme::TPortalColorScheme(QDBusConnection bus, QObject* parent)
    : QObject(parent), bus_(std::move(bus)) {}

std::optional<unsigned> TPortalColorScheme::PreferenceOf(const QDBusMessage& reply) {
  // Error replies and replies without arguments carry no preference.
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
    return std::nullopt;
  }
  return Number(portal::Unwrapped(reply.arguments().constFirst()));
}

QDBusMessage TPortalColorScheme::Call(const QString& method, int timeoutMs) {
  QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
  call << kGroup << kKey;
  return bus_.call(call, QDBus::Block, timeoutMs);
}

void TPortalColorScheme::Watch(std::function<void(unsigned)> changed) {
  changed_ = std::move(changed);
  // Without a bus the callback is kept but never called.
  if (!bus_.isConnected()) return;
  // The whole message: QtDBus will not hand a variant argument to a slot of its own type.
  bus_.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
               SLOT(SettingChanged(QDBusMessage)));
  // ReadOne is the portal's newer call; older portals have Read alone.
  QDBusMessage reply = Call(QStringLiteral("ReadOne"), kFirstAnswerMs);
  if (reply.errorName() == QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod")) {
    reply = Call(QStringLiteral("Read"), kFirstAnswerMs);
  }
  // NoReply means kFirstAnswerMs ran out, for example while the bus is still starting the portal.
  // The value then arrives through a non-blocking Read.
  if (reply.errorName() == QStringLiteral("org.freedesktop.DBus.Error.NoReply")) {
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Read"));
    call << kGroup << kKey;
    // The watcher is parented to this object and freed by deleteLater once it has answered.
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* done) {
              Answer(QDBusPendingReply<>(*done).reply());
              done->deleteLater();
            });
    return;
  }
  Answer(reply);
}

void TPortalColorScheme::Answer(const QDBusMessage& reply) {
  if (const auto preference = PreferenceOf(reply); preference && changed_) changed_(*preference);
}

void TPortalColorScheme::SettingChanged(const QDBusMessage& signal) {
  const QVariantList arguments = signal.arguments();
  // A signal must carry exactly group, key and value. Every other setting is ignored.
  if (arguments.size() != 3 || arguments[0].toString() != kGroup ||
      arguments[1].toString() != kKey || !changed_) {
    return;
  }
  if (const auto preference = Number(portal::Unwrapped(arguments[2]))) changed_(*preference);
}

}  // namespace ui
