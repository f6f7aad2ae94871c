#include "desktop/SessionBus.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <utility>

#include "pointer/Picture.h"

namespace ui {

const char kBusName[] = "org.qinghe.Dictionary";
const char kBusPath[] = "/org/qinghe/Dictionary";

namespace {

constexpr char kInterface[] = "org.freedesktop.Application";
constexpr char kUriScheme[] = "qinghe-dict";
constexpr int kClaimTimeoutMs = 3000;
// A picture's bytes read for a path handed in: one more than the look-up takes, so that it says
// the picture is too large rather than reading a cut one.
constexpr qint64 kMostHandedPictureBytes = pointer::kMostPictureBytes + 1;

constexpr char kTokenVariable[] = "XDG_ACTIVATION_TOKEN";
constexpr char kAddressVariable[] = "DBUS_SESSION_BUS_ADDRESS";
// An address with no transport: libdbus fails on it at once, and never autolaunches a bus for
// a process that has an address of any kind other than "autolaunch:".
constexpr char kNoBusAddress[] = "disabled:";

bool SessionBusKnown() {
  if (!qEnvironmentVariableIsEmpty(kAddressVariable)) {
    return !BusKeptAway();
  }
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  return !runtime.isEmpty() && QFileInfo(runtime + QStringLiteral("/bus")).exists();
}

// The startup notification the desktop gave this process, for the running window's activation.
QVariantMap PlatformData() {
  QVariantMap data;
  const QByteArray startup = qgetenv("DESKTOP_STARTUP_ID");
  if (!startup.isEmpty()) data.insert(QStringLiteral("desktop-startup-id"), QString(startup));
  const QByteArray token = qgetenv(kTokenVariable);
  if (!token.isEmpty()) data.insert(QStringLiteral("activation-token"), QString(token));
  return data;
}

}  // namespace

void TApplicationObject::SetHandlers(THandlers handlers) {
  handlers_ = std::move(handlers);
  if (pendingActivate_ || pendingText_ || pendingSelection_) {
    TCall call{std::exchange(pendingText_, std::nullopt),
               std::exchange(pendingSelection_, false),
               std::exchange(pendingToken_, {}),
               std::exchange(pendingPointer_, false),
               std::exchange(pendingPicture_, std::nullopt),
               std::exchange(pendingPictureOf_, {})};
    pendingActivate_ = false;
    Deliver(call);
  }
}

void TApplicationObject::Deliver(const TCall& call) {
  if (!handlers_.activate) {
    pendingActivate_ = true;
    if (call.text) pendingText_ = call.text;
    pendingSelection_ = pendingSelection_ || call.selection;
    pendingPointer_ = pendingPointer_ || call.pointer;
    if (call.picture) pendingPicture_ = call.picture;
    if (!call.pictureOf.isEmpty()) pendingPictureOf_ = call.pictureOf;
    if (!call.token.isEmpty()) pendingToken_ = call.token;
    return;
  }
  // Qt's Wayland window takes the token from here when it asks to be activated, and uses it
  // once; without one the compositor may refuse to raise a window nobody clicked.
  if (!call.token.isEmpty()) qputenv(kTokenVariable, call.token);
  if (call.text && !call.text->isEmpty()) {
    handlers_.lookUp(*call.text);
  } else if (!call.selection && !call.pointer && !call.picture && call.pictureOf.isEmpty()) {
    handlers_.activate();
  }
  // Like the selection's, these come up in the popup without raising the window.
  if (call.pointer && handlers_.lookUpAtPointer) handlers_.lookUpAtPointer();
  if (call.picture && handlers_.lookUpInPicture) handlers_.lookUpInPicture(*call.picture);
  if (!call.pictureOf.isEmpty() && handlers_.lookUpPictureOf) {
    handlers_.lookUpPictureOf(call.pictureOf);
  }
  if (call.selection) {
    // Nothing of the window is raised for it: the popup comes up without the focus, unless
    // only a focused window can read the selection; then the token is the popup's.
    qunsetenv(kTokenVariable);
    if (handlers_.lookUpSelection) handlers_.lookUpSelection(call.token);
  }
}

void TApplicationObject::DeliverAfterReply(TCall call, const QVariantMap& platformData) {
  call.token = platformData.value(QStringLiteral("activation-token")).toString().toUtf8();
  // A call from the bus is answered first: a look-up may show an error box, and a caller kept
  // waiting past its time-out would open a window of its own.
  if (calledFromDBus()) {
    QMetaObject::invokeMethod(
        this, [this, call] { Deliver(call); }, Qt::QueuedConnection);
  } else {
    Deliver(call);
  }
}

void TApplicationObject::Activate(const QVariantMap& platformData) {
  DeliverAfterReply({}, platformData);
}

void TApplicationObject::Open(const QStringList& uris, const QVariantMap& platformData) {
  if (uris.isEmpty()) DeliverAfterReply({}, platformData);
  for (const QString& uri : uris) DeliverAfterReply({.text = TextOfUri(uri)}, platformData);
}

void TApplicationObject::ActivateAction(const QString& name, const QVariantList& parameter,
                                        const QVariantMap& platformData) {
  if (name == QLatin1String("activate") && parameter.isEmpty()) {
    DeliverAfterReply({}, platformData);
  } else if (name == QLatin1String("lookup") && parameter.size() == 1 &&
             parameter.front().metaType() == QMetaType::fromType<QString>()) {
    DeliverAfterReply({.text = parameter.front().toString()}, platformData);
  } else if (name == QLatin1String("lookup-selection") && parameter.isEmpty()) {
    DeliverAfterReply({.selection = true}, platformData);
  } else if (name == QLatin1String("lookup-at-pointer") && parameter.isEmpty()) {
    DeliverAfterReply({.pointer = true}, platformData);
  } else if (name == QLatin1String("lookup-in-picture") && parameter.size() == 1 &&
             (parameter.front().metaType() == QMetaType::fromType<QByteArray>() ||
              parameter.front().metaType() == QMetaType::fromType<QString>())) {
    QByteArray picture = parameter.front().toByteArray();
    if (parameter.front().metaType() == QMetaType::fromType<QString>()) {
      // A path: read here, as far as a picture may go (the look-up refuses what is larger).
      QFile file(parameter.front().toString());
      picture = file.open(QIODevice::ReadOnly) ? file.read(kMostHandedPictureBytes) : QByteArray();
    }
    DeliverAfterReply({.picture = picture}, platformData);
  } else if ((name == QLatin1String("lookup-clipboard-picture") ||
              name == QLatin1String("lookup-screenshot")) &&
             parameter.isEmpty()) {
    DeliverAfterReply({.pictureOf = name}, platformData);
  } else if (calledFromDBus()) {
    sendErrorReply(QDBusError::InvalidArgs,
                   QStringLiteral("unknown action or parameter: ") + name +
                       QStringLiteral(" (lookup takes one string, lookup-in-picture bytes or a "
                                      "path, lookup-selection, lookup-at-pointer, "
                                      "lookup-clipboard-picture and lookup-screenshot none)"));
  }
}

void KeepFromStartingABus() {
  // Without a bus, libdbus would start one of its own for the X display (dbus-launch
  // --autolaunch) on the first use of the session bus, Qt's and the portal's included, and the
  // window would wait seconds for it.
  if (!SessionBusKnown()) qputenv(kAddressVariable, kNoBusAddress);
}

bool BusKeptAway() { return qgetenv(kAddressVariable) == kNoBusAddress; }

TBusClaim ClaimSessionName(TApplicationObject& object) {
  if (!SessionBusKnown()) return TBusClaim::NoBus;
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return TBusClaim::NoBus;
  // The object first, so that a second start that finds the name finds the object too.
  if (!bus.registerObject(QLatin1String(kBusPath), &object, QDBusConnection::ExportAllSlots)) {
    return TBusClaim::NoBus;
  }
  // A bus that takes the connection but does not answer holds the start no longer than this.
  bus.interface()->setTimeout(kClaimTimeoutMs);
  const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply =
      bus.interface()->registerService(QLatin1String(kBusName),
                                       QDBusConnectionInterface::DontQueueService,
                                       QDBusConnectionInterface::DontAllowReplacement);
  if (!reply.isValid()) {
    bus.unregisterObject(QLatin1String(kBusPath));
    return TBusClaim::NoBus;
  }
  if (reply.value() == QDBusConnectionInterface::ServiceRegistered) return TBusClaim::Owned;
  bus.unregisterObject(QLatin1String(kBusPath));
  return TBusClaim::Taken;
}

bool HandToRunning(const QString& text, int timeoutMs) {
  if (!SessionBusKnown()) return false;
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return false;
  QDBusMessage call = QDBusMessage::createMethodCall(
      QLatin1String(kBusName), QLatin1String(kBusPath), QLatin1String(kInterface),
      text.isEmpty() ? QStringLiteral("Activate") : QStringLiteral("ActivateAction"));
  if (text.isEmpty()) {
    call << PlatformData();
  } else {
    call << QStringLiteral("lookup") << QVariantList{QVariant(text)} << PlatformData();
  }
  const QDBusMessage reply = bus.call(call, QDBus::Block, timeoutMs);
  return reply.type() == QDBusMessage::ReplyMessage;
}

bool HandSelectionToRunning(int timeoutMs) {
  return HandActionToRunning(QStringLiteral("lookup-selection"), {}, timeoutMs);
}

bool HandActionToRunning(const QString& action, const QVariantList& parameter, int timeoutMs) {
  if (!SessionBusKnown()) return false;
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return false;
  QDBusMessage call =
      QDBusMessage::createMethodCall(QLatin1String(kBusName), QLatin1String(kBusPath),
                                     QLatin1String(kInterface), QStringLiteral("ActivateAction"));
  call << action << parameter << PlatformData();
  const QDBusMessage reply = bus.call(call, QDBus::Block, timeoutMs);
  return reply.type() == QDBusMessage::ReplyMessage;
}

QString TextOfUri(const QString& uri) {
  const QUrl url(uri);
  if (url.isValid() && url.scheme() == QLatin1String(kUriScheme)) {
    return url.path(QUrl::FullyDecoded);
  }
  return uri;
}

}  // namespace ui
