#include "desktop/PortalShortcut.h"

#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>
#include <algorithm>
#include <utility>

namespace ui {

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");
const QString kSession = QStringLiteral("org.freedesktop.portal.Session");

// The Request's answers.
constexpr unsigned kSuccess = 0;
constexpr unsigned kCancelled = 1;
constexpr unsigned kOther = 2;
// The session's last element: the desktop may name its entry of the program's keys after it.
constexpr char kSessionToken[] = "qinghe_dict";

QVariant Unwrapped(QVariant value) {
  while (value.metaType() == QMetaType::fromType<QDBusVariant>()) {
    value = qvariant_cast<QDBusVariant>(value).variant();
  }
  return value;
}

QVariantMap MapOf(const QVariant& value) {
  if (value.metaType() == QMetaType::fromType<QDBusArgument>()) {
    return qdbus_cast<QVariantMap>(value.value<QDBusArgument>());
  }
  return value.toMap();
}

// An object path may come as a path or as a string (the session handle is a string).
QString PathOf(const QVariant& value) {
  const QVariant plain = Unwrapped(value);
  if (plain.metaType() == QMetaType::fromType<QDBusObjectPath>()) {
    return plain.value<QDBusObjectPath>().path();
  }
  return plain.toString();
}

// The portal names a window by its window system's id; a Wayland window would need an
// exported handle Qt does not give, so the dialog goes without a parent there.
QString ParentWindow(QWidget* window) {
  if (window == nullptr || QGuiApplication::platformName() != QLatin1String("xcb")) return {};
  return QStringLiteral("x11:") + QString::number(window->window()->winId(), 16);
}

void RegisterTypes() {
  static const bool registered = [] {
    qDBusRegisterMetaType<TPortalShortcutSpec>();
    qDBusRegisterMetaType<QList<TPortalShortcutSpec>>();
    return true;
  }();
  (void)registered;
}

}  // namespace

QDBusArgument& operator<<(QDBusArgument& argument, const TPortalShortcutSpec& spec) {
  argument.beginStructure();
  argument << spec.id << spec.properties;
  argument.endStructure();
  return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, TPortalShortcutSpec& spec) {
  argument.beginStructure();
  argument >> spec.id >> spec.properties;
  argument.endStructure();
  return argument;
}

QList<TPortalShortcutSpec> PortalShortcutsOf(const QVariant& value) {
  RegisterTypes();
  const QVariant plain = Unwrapped(value);
  if (plain.metaType() == QMetaType::fromType<QDBusArgument>()) {
    const auto argument = plain.value<QDBusArgument>();
    if (argument.currentSignature() != QLatin1String("a(sa{sv})")) return {};
    return qdbus_cast<QList<TPortalShortcutSpec>>(argument);
  }
  return plain.value<QList<TPortalShortcutSpec>>();
}

TPortalShortcut::TPortalShortcut(TKey key, QDBusConnection bus, QObject* parent)
    : TPortalShortcut(QList<TKey>{std::move(key)}, std::move(bus), parent) {}

TPortalShortcut::TPortalShortcut(QList<TKey> keys, QDBusConnection bus, QObject* parent)
    : TGlobalShortcut(parent), keys_(std::move(keys)), bus_(std::move(bus)) {
  Q_ASSERT(!keys_.isEmpty());
  RegisterTypes();
}

TPortalShortcut::~TPortalShortcut() { Release(); }

void TPortalShortcut::Probe(std::function<void(bool offered)> answer) {
  if (!bus_.isConnected()) {
    answer(false);
    return;
  }
  // The portal lists an interface only when one of the desktop's back ends implements it.
  QDBusMessage call = QDBusMessage::createMethodCall(
      kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
  call << kInterface << QStringLiteral("version");
  auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this,
          [answer = std::move(answer)](QDBusPendingCallWatcher* done) {
            done->deleteLater();
            const QDBusMessage reply = QDBusPendingReply<>(*done).reply();
            answer(reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
                   Unwrapped(reply.arguments().constFirst()).toUInt() >= 1);
          });
}

QString TPortalShortcut::RequestPath(const QString& token) const {
  QString sender = bus_.baseService();
  if (sender.startsWith(QLatin1Char(':'))) sender.remove(0, 1);
  sender.replace(QLatin1Char('.'), QLatin1Char('_'));
  return kPath + QStringLiteral("/request/") + sender + QLatin1Char('/') + token;
}

std::function<bool()> TPortalShortcut::StillWanted() const {
  return [self = QPointer<const TPortalShortcut>(this), releases = releases_] {
    return self && self->releases_ == releases;
  };
}

void TPortalShortcut::Ask(const QString& method, QVariantList arguments, QVariantMap options,
                          TResponse response) {
  const QString token = QStringLiteral("qinghe%1").arg(++tokens_);
  options.insert(QStringLiteral("handle_token"), token);
  arguments << options;
  // Listened to before the call: the answer may come before the call's own reply.
  const QString expected = RequestPath(token);
  waiting_[expected] = std::move(response);
  bus_.connect(kService, expected, kRequest, QStringLiteral("Response"), this,
               SLOT(Responded(QDBusMessage)));
  QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
  call.setArguments(arguments);
  auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this,
          [this, expected](QDBusPendingCallWatcher* done) {
            done->deleteLater();
            const auto found = waiting_.find(expected);
            if (found == waiting_.end()) return;  // answered already, or released
            const QDBusMessage reply = QDBusPendingReply<>(*done).reply();
            if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
              const TResponse failed = std::move(found->second);
              Forget(expected);
              failed(kOther,
                     {{QStringLiteral("error"),
                       reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage()}});
              return;
            }
            // An older portal names the Request its own way.
            const QString path = PathOf(reply.arguments().constFirst());
            if (path.isEmpty() || path == expected) return;
            TResponse moved = std::move(found->second);
            Forget(expected);
            waiting_[path] = std::move(moved);
            bus_.connect(kService, path, kRequest, QStringLiteral("Response"), this,
                         SLOT(Responded(QDBusMessage)));
          });
}

void TPortalShortcut::Forget(const QString& requestPath) {
  waiting_.erase(requestPath);
  bus_.disconnect(kService, requestPath, kRequest, QStringLiteral("Response"), this,
                  SLOT(Responded(QDBusMessage)));
}

void TPortalShortcut::Responded(const QDBusMessage& signal) {
  const auto found = waiting_.find(signal.path());
  if (found == waiting_.end()) return;
  const TResponse response = std::move(found->second);
  Forget(signal.path());
  const QVariantList arguments = signal.arguments();
  const unsigned code = arguments.isEmpty() ? kOther : arguments[0].toUInt();
  response(code, arguments.size() > 1 ? MapOf(arguments[1]) : QVariantMap());
}

QList<TPortalShortcutSpec> TPortalShortcut::Shortcuts() const {
  QList<TPortalShortcutSpec> specs;
  for (const TKey& key : keys_) {
    QVariantMap properties{{QStringLiteral("description"), key.description}};
    if (!key.preferredTrigger.isEmpty()) {
      properties.insert(QStringLiteral("preferred_trigger"), key.preferredTrigger);
    }
    specs.append({key.id, properties});
  }
  return specs;
}

void TPortalShortcut::Bind(QWidget* window, std::function<void(const TBinding&)> done) {
  if (!bus_.isConnected()) {
    done({TBinding::TAnswer::Failed, {}, QStringLiteral("no session bus")});
    return;
  }
  if (!session_.isEmpty()) {
    Request(window, std::move(done));
    return;
  }
  const auto wanted = StillWanted();
  const QPointer<QWidget> over(window);
  // Plasma 5.27 takes the keys only from here (an earlier form of the interface) and names the
  // desktop's entry after the session's token; later portals drop the option.
  Ask(QStringLiteral("CreateSession"), {},
      {{QStringLiteral("session_handle_token"), QString(kSessionToken)},
       {QStringLiteral("shortcuts"), QVariant::fromValue(Shortcuts())}},
      [this, wanted, over, done = std::move(done)](unsigned code, const QVariantMap& results) {
        if (!wanted()) return;
        const QString session = PathOf(results.value(QStringLiteral("session_handle")));
        if (code != kSuccess || session.isEmpty()) {
          done(Answer(code, results));
          return;
        }
        session_ = session;
        bus_.connect(kService, kPath, kInterface, QStringLiteral("Activated"), this,
                     SLOT(ShortcutActivated(QDBusMessage)));
        Request(over, done);
      });
}

void TPortalShortcut::Request(QWidget* window, std::function<void(const TBinding&)> done) {
  // Asked at every start: a key bound before is answered without the dialog, and only a
  // session that asked for it hears it.
  const auto wanted = StillWanted();
  Ask(QStringLiteral("BindShortcuts"),
      {QVariant::fromValue(QDBusObjectPath(session_)), QVariant::fromValue(Shortcuts()),
       ParentWindow(window)},
      {}, [this, wanted, done = std::move(done)](unsigned code, const QVariantMap& results) {
        if (wanted()) done(Answer(code, results));
      });
}

TGlobalShortcut::TBinding TPortalShortcut::Answer(unsigned code, const QVariantMap& results) const {
  if (code == kCancelled) return {TBinding::TAnswer::Declined, {}, {}};
  if (code == kSuccess) {
    // The keys bound, which may be fewer than those asked for.
    TBinding bound;
    for (const TPortalShortcutSpec& spec :
         PortalShortcutsOf(results.value(QStringLiteral("shortcuts")))) {
      const QString trigger =
          spec.properties.value(QStringLiteral("trigger_description")).toString();
      if (spec.id == keys_.constFirst().id) {
        bound.answer = TBinding::TAnswer::Bound;
        bound.trigger = trigger;
      } else if (std::any_of(keys_.begin(), keys_.end(),
                             [&](const TKey& key) { return key.id == spec.id; })) {
        bound.others.insert(spec.id, trigger);
      }
    }
    if (bound.answer == TBinding::TAnswer::Bound) return bound;
  }
  return {TBinding::TAnswer::Failed, {}, results.value(QStringLiteral("error")).toString()};
}

void TPortalShortcut::ShortcutActivated(const QDBusMessage& signal) {
  const QVariantList arguments = signal.arguments();
  if (session_.isEmpty() || arguments.size() < 2 || PathOf(arguments[0]) != session_) return;
  const QString id = arguments[1].toString();
  if (id == keys_.constFirst().id) {
    emit Activated();
  } else if (std::any_of(keys_.begin(), keys_.end(),
                         [&](const TKey& key) { return key.id == id; })) {
    emit OtherActivated(id);
  }
}

void TPortalShortcut::Release() {
  ++releases_;
  while (!waiting_.empty()) Forget(waiting_.begin()->first);
  if (session_.isEmpty()) return;
  bus_.disconnect(kService, kPath, kInterface, QStringLiteral("Activated"), this,
                  SLOT(ShortcutActivated(QDBusMessage)));
  // The session ends with the call; nothing waits for its reply.
  bus_.asyncCall(
      QDBusMessage::createMethodCall(kService, session_, kSession, QStringLiteral("Close")));
  session_.clear();
}

}  // namespace ui
