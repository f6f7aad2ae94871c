/*
 * Finds the text under a screen point in another program over the AT-SPI accessibility bus.
 * TAccessibleText::Connect asks the session bus once for the accessibility bus address and opens a
 * privately named connection to it. Each At call then builds a TCalls, which shares one 300 ms
 * budget across all its blocking calls. At walks from the registry root through applications and
 * their frames, descends to the deepest object under the point, and reads that object's line, the
 * point's index within it and the character's box.
 */
#include "desktop/AccessibleText.h"

#include <unistd.h>

#include <QAtomicInt>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QElapsedTimer>
#include <QVariantList>
#include <utility>
#include <vector>

#include "desktop/SessionBus.h"

namespace ui {

namespace {

constexpr char kAccessible[] = "org.a11y.atspi.Accessible";
constexpr char kComponent[] = "org.a11y.atspi.Component";
constexpr char kText[] = "org.a11y.atspi.Text";
constexpr char kNullPath[] = "/org/a11y/atspi/null";
constexpr uint kScreen = 0;     // ATSPI_COORD_TYPE_SCREEN
constexpr uint kLineStart = 5;  // ATSPI_TEXT_BOUNDARY_LINE_START
// No look-up waits on the bus longer than this in all.
constexpr qint64 kBudgetMs = 300;
// A text field nests deeper than a window's frame, never this deep.
constexpr int kDeepest = 32;

// An accessible object, addressed by the bus name that owns it and its object path.
struct TRef {
  QString service;
  QString path;
  // An empty service or the AT-SPI null path both mean "no object", so a reply naming either ends
  // the descent in At.
  bool Null() const { return service.isEmpty() || path == QLatin1String(kNullPath); }
  bool operator==(const TRef&) const = default;
};

// Reads one (service, object path) structure. The argument must be positioned on such a structure,
// as an array element or a reply's first value.
TRef ReadRef(const QDBusArgument& argument) {
  TRef ref;
  QDBusObjectPath path;
  argument.beginStructure();
  argument >> ref.service >> path;
  argument.endStructure();
  ref.path = path.path();
  return ref;
}

// Holds the blocking calls of a single look-up. The clock starts at construction, so every call
// made through one TCalls draws on the same kBudgetMs.
class TCalls {
 public:
  TCalls(QDBusConnection bus, int timeoutMs) : bus_(std::move(bus)), timeoutMs_(timeoutMs) {
    clock_.start();
  }

  std::optional<QVariantList> Call(const TRef& ref, const char* interface, const char* method,
                                   const QVariantList& arguments = {}) {
    // With 220 ms already spent, left is 80, and the call waits min(80, timeoutMs_). Once the
    // budget is used up, every later call fails without touching the bus, so the rest of At simply
    // finds nothing.
    const qint64 left = kBudgetMs - clock_.elapsed();
    if (left <= 0) return std::nullopt;
    QDBusMessage call = QDBusMessage::createMethodCall(
        ref.service, ref.path, QLatin1String(interface), QLatin1String(method));
    call.setArguments(arguments);
    const QDBusMessage reply =
        bus_.call(call, QDBus::Block, static_cast<int>(std::min<qint64>(left, timeoutMs_)));
    if (reply.type() != QDBusMessage::ReplyMessage) return std::nullopt;
    return reply.arguments();
  }

  // An error reply, an exhausted budget or an empty reply all yield no children.
  std::vector<TRef> Children(const TRef& ref) {
    std::vector<TRef> children;
    const auto reply = Call(ref, kAccessible, "GetChildren");
    if (!reply || reply->isEmpty()) return children;
    const QDBusArgument list = reply->front().value<QDBusArgument>();
    list.beginArray();
    while (!list.atEnd()) children.push_back(ReadRef(list));
    list.endArray();
    return children;
  }

  // Asks the accessibility bus daemon for the process behind a connection name. Any failure gives
  // 0.
  qint64 Pid(const QString& service) {
    const auto reply =
        Call({QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus")},
             "org.freedesktop.DBus", "GetConnectionUnixProcessID", {service});
    return reply && !reply->isEmpty() ? reply->front().toLongLong() : 0;
  }

  TRef AtPoint(const TRef& ref, QPoint at) {
    const auto reply = Call(ref, kComponent, "GetAccessibleAtPoint", {at.x(), at.y(), kScreen});
    if (!reply || reply->isEmpty()) return {};
    return ReadRef(reply->front().value<QDBusArgument>());
  }

  bool Contains(const TRef& ref, QPoint at) {
    const auto reply = Call(ref, kComponent, "Contains", {at.x(), at.y(), kScreen});
    return reply && !reply->isEmpty() && reply->front().toBool();
  }

 private:
  QDBusConnection bus_;
  int timeoutMs_;
  QElapsedTimer clock_;
};

}  // namespace

TAccessibleText::TAccessibleText(int timeoutMs) : timeoutMs_(timeoutMs) {}

TAccessibleText::~TAccessibleText() {
  if (!name_.isEmpty()) QDBusConnection::disconnectFromBus(name_);
}

bool TAccessibleText::Connect() {
  // Only the first call tries to connect; later calls just report whether that attempt succeeded.
  if (tried_) return !name_.isEmpty();
  tried_ = true;
  // The program's own choice of no bus at all (ui::KeepFromStartingABus) holds here too.
  if (BusKeptAway()) return false;
  QDBusConnection session = QDBusConnection::sessionBus();
  if (!session.isConnected()) return false;
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
      QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
  const QDBusMessage reply = session.call(call, QDBus::Block, timeoutMs_);
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return false;
  // The counter gives each instance its own connection name, so two instances never share, or
  // close, each other's connection.
  static QAtomicInt count;
  const QString name = QStringLiteral("qinghe-a11y-%1").arg(count.fetchAndAddRelaxed(1));
  const QDBusConnection bus =
      QDBusConnection::connectToBus(reply.arguments().front().toString(), name);
  // A failed connectToBus still registers the name, so it is released here.
  if (!bus.isConnected()) {
    QDBusConnection::disconnectFromBus(name);
    return false;
  }
  name_ = name;
  return true;
}

std::optional<TTextAtPoint> TAccessibleText::At(QPoint at, qint64 pid) {
  // Calls carry name_, so this relies on Connect having just succeeded.
  if (pid == ::getpid() || !Connect()) return std::nullopt;
  TCalls calls(QDBusConnection(name_), timeoutMs_);
  const TRef root{QStringLiteral("org.a11y.atspi.Registry"),
                  QStringLiteral("/org/a11y/atspi/accessible/root")};
  for (const TRef& application : calls.Children(root)) {
    const qint64 owner = calls.Pid(application.service);
    // Skips this program, and any other process when pid is not 0. With pid 0, an application
    // whose pid could not be read (0) is still searched.
    if (owner == ::getpid() || (pid != 0 && owner != pid)) continue;
    for (const TRef& frame : calls.Children(application)) {
      // Only the first frame that contains the point is examined; every path below returns, so
      // later frames and applications are never tried.
      if (!calls.Contains(frame, at)) continue;
      TRef deepest = frame;
      // The descent stops when there is no child at the point, the object returns itself, or after
      // kDeepest steps.
      for (int depth = 0; depth < kDeepest; ++depth) {
        const TRef next = calls.AtPoint(deepest, at);
        if (next.Null() || next == deepest) break;
        deepest = next;
      }
      const auto offset = calls.Call(deepest, kText, "GetOffsetAtPoint", {at.x(), at.y(), kScreen});
      if (!offset || offset->isEmpty() || offset->front().toInt() < 0) return std::nullopt;
      const int index = offset->front().toInt();
      const auto line = calls.Call(deepest, kText, "GetTextAtOffset", {index, kLineStart});
      if (!line || line->size() < 3) return std::nullopt;
      TTextAtPoint text;
      text.line = line->at(0).toString();
      // GetTextAtOffset replies with (text, start, end). An offset of 42 on a line starting at 30
      // gives index 12.
      text.index = index - line->at(1).toInt();
      if (text.line.trimmed().isEmpty()) return std::nullopt;
      // The character box is optional: when this call fails, the text is still returned with an
      // empty rect.
      if (const auto box = calls.Call(deepest, kText, "GetCharacterExtents", {index, kScreen});
          box && box->size() == 4) {
        text.character =
            QRect(box->at(0).toInt(), box->at(1).toInt(), box->at(2).toInt(), box->at(3).toInt());
      }
      return text;
    }
  }
  return std::nullopt;
}

}  // namespace ui
