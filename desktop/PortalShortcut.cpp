/*
 * Binds global keys through the portal's GlobalShortcuts interface and reports their presses. Bind
 * first creates a portal session (passing the keys there too), keeps its handle in session_,
 * listens for Activated, then asks BindShortcuts for the same keys; with a session already held it
 * goes straight to BindShortcuts. Answer turns either Response into a TBinding, and
 * ShortcutActivated turns this session's Activated signals into Activated or OtherActivated.
 * Release, also run by the destructor, closes the session and bumps releases_, so StillWanted
 * drops every answer still to come.
 */
#include "desktop/PortalShortcut.h"

#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QPointer>
#include <algorithm>
#include <utility>

namespace ui {

namespace {

const QString kInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString kSession = QStringLiteral("org.freedesktop.portal.Session");

// The session's last element: the desktop may name its entry of the program's keys after it.
constexpr char kSessionToken[] = "qinghe_dict";

void RegisterTypes() {
  // A function-local static runs the registrations only once, so every caller may call this
  // freely; they must happen before the spec type is marshalled.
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
  const QVariant plain = portal::Unwrapped(value);
  if (plain.metaType() == QMetaType::fromType<QDBusArgument>()) {
    const auto argument = plain.value<QDBusArgument>();
    // A value of any other signature gives an empty list rather than being demarshalled.
    if (argument.currentSignature() != QLatin1String("a(sa{sv})")) return {};
    return qdbus_cast<QList<TPortalShortcutSpec>>(argument);
  }
  return plain.value<QList<TPortalShortcutSpec>>();
}

TPortalShortcut::TPortalShortcut(TKey key, QDBusConnection bus, QObject* parent)
    : TPortalShortcut(QList<TKey>{std::move(key)}, std::move(bus), parent) {}

TPortalShortcut::TPortalShortcut(QList<TKey> keys, QDBusConnection bus, QObject* parent)
    : TGlobalShortcut(parent),
      keys_(std::move(keys)),
      bus_(bus),
      requests_(std::move(bus), kInterface, this) {
  Q_ASSERT(!keys_.isEmpty());
  RegisterTypes();
}

TPortalShortcut::~TPortalShortcut() { Release(); }

std::function<bool()> TPortalShortcut::StillWanted() const {
  // Example: made while releases_ is 0, the check stays true until Release makes it 1 or the
  // object is destroyed, which the QPointer catches.
  return [self = QPointer<const TPortalShortcut>(this), releases = releases_] {
    return self && self->releases_ == releases;
  };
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
  // The window may close while the session is being created; the QPointer then turns null, and the
  // dialog has no parent.
  const QPointer<QWidget> over(window);
  // Plasma 5.27 takes the keys only from here (an earlier form of the interface) and names the
  // desktop's entry after the session's token; later portals drop the option.
  requests_.Ask(
      QStringLiteral("CreateSession"), {},
      {{QStringLiteral("session_handle_token"), QString(kSessionToken)},
       {QStringLiteral("shortcuts"), QVariant::fromValue(Shortcuts())}},
      [this, wanted, over, done = std::move(done)](unsigned code, const QVariantMap& results) {
        if (!wanted()) return;
        const QString session = portal::PathOf(results.value(QStringLiteral("session_handle")));
        // A refusal, or a success naming no session, is reported through Answer, and no session is
        // kept.
        if (code != portal::kSuccess || session.isEmpty()) {
          done(Answer(code, results));
          return;
        }
        session_ = session;
        // Activated is subscribed for the whole interface rather than per session, so
        // ShortcutActivated filters by session_.
        bus_.connect(portal::kService, portal::kPath, kInterface, QStringLiteral("Activated"), this,
                     SLOT(ShortcutActivated(QDBusMessage)));
        Request(over, done);
      });
}

void TPortalShortcut::Request(QWidget* window, std::function<void(const TBinding&)> done) {
  // Asked at every start: a key bound before is answered without the dialog, and only a
  // session that asked for it hears it.
  const auto wanted = StillWanted();
  requests_.Ask(QStringLiteral("BindShortcuts"),
                {QVariant::fromValue(QDBusObjectPath(session_)), QVariant::fromValue(Shortcuts()),
                 portal::ParentWindow(window)},
                {},
                [this, wanted, done = std::move(done)](unsigned code, const QVariantMap& results) {
                  if (wanted()) done(Answer(code, results));
                });
}

TGlobalShortcut::TBinding TPortalShortcut::Answer(unsigned code, const QVariantMap& results) const {
  if (code == portal::kCancelled) return {TBinding::TAnswer::Declined, {}, {}};
  if (code == portal::kSuccess) {
    // The keys bound, which may be fewer than those asked for.
    TBinding bound;
    for (const TPortalShortcutSpec& spec :
         PortalShortcutsOf(results.value(QStringLiteral("shortcuts")))) {
      const QString trigger =
          spec.properties.value(QStringLiteral("trigger_description")).toString();
      // Example: keys "look-up" and "speak" answered with only "speak" give Failed, because only
      // the first key makes the answer Bound; ids not asked for are ignored.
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
  // The signal's first two arguments are the session handle and the shortcut id; presses for other
  // sessions, and any before a session exists, are ignored.
  if (session_.isEmpty() || arguments.size() < 2 || portal::PathOf(arguments[0]) != session_)
    return;
  const QString id = arguments[1].toString();
  if (id == keys_.constFirst().id) {
    emit Activated();
  } else if (std::any_of(keys_.begin(), keys_.end(),
                         [&](const TKey& key) { return key.id == id; })) {
    emit OtherActivated(id);
  }
}

void TPortalShortcut::Probe(std::function<void(bool offered)> answer) {
  requests_.Probe(std::move(answer));
}

void TPortalShortcut::Release() {
  // Bumped first, so callbacks of calls already sent are dropped by StillWanted.
  ++releases_;
  requests_.ForgetAll();
  if (session_.isEmpty()) return;
  bus_.disconnect(portal::kService, portal::kPath, kInterface, QStringLiteral("Activated"), this,
                  SLOT(ShortcutActivated(QDBusMessage)));
  // The session ends with the call; nothing waits for its reply.
  bus_.asyncCall(QDBusMessage::createMethodCall(portal::kService, session_, kSession,
                                                QStringLiteral("Close")));
  // With the handle cleared, the next Bind creates a new session.
  session_.clear();
}

}  // namespace ui
