#pragma once

// The program's place on the D-Bus session bus: one running window per user session, reached
// through the freedesktop org.freedesktop.Application interface (Activate, Open,
// ActivateAction with the actions "lookup" and "lookup-selection"). No bus, or a bus that does not
// answer, is not an error: the program then runs on its own.

#include <QDBusContext>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <optional>

namespace ui {

// The well-known name and the object path it serves.
extern const char kBusName[];
extern const char kBusPath[];

// The org.freedesktop.Application object of the running program. Calls that arrive before the
// program has set its handlers are kept and handed over when they are set.
class TApplicationObject : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")

 public:
  struct THandlers {
    std::function<void()> activate;
    std::function<void(const QString&)> lookUp;
    // Looks up the text selected now, in any program, in the selection popup; token is the
    // caller's XDG activation token, for a popup that must take the focus to read it.
    std::function<void(const QByteArray& token)> lookUpSelection;
    // Looks up the word under the pointer, and the words of a picture (its bytes), in the popup.
    std::function<void()> lookUpAtPointer{};
    std::function<void(const QByteArray& picture)> lookUpInPicture{};
    // Looks up the words of a picture the running program fetches itself, named by the action
    // ("lookup-clipboard-picture", "lookup-screenshot").
    std::function<void(const QString& action)> lookUpPictureOf{};
  };
  using QObject::QObject;
  void SetHandlers(THandlers handlers);

 public slots:
  void Activate(const QVariantMap& platformData);
  // Each URI's text (qinghe-dict:apple, or any text) is looked up in turn; the last one stays.
  void Open(const QStringList& uris, const QVariantMap& platformData);
  // "lookup" with one string parameter looks it up; "lookup-selection" without one looks up
  // the primary selection; "lookup-at-pointer" without one the word under the pointer;
  // "lookup-in-picture" with a picture's bytes (ay) or its file's path (s) the picture's
  // words; "lookup-clipboard-picture" without one the clipboard's picture's words,
  // "lookup-screenshot" those of a screenshot the learner takes; "activate" brings the window
  // up. A caller's XDG activation token
  // (platform data "activation-token") lets the window be raised and focused on Wayland.
  void ActivateAction(const QString& name, const QVariantList& parameter,
                      const QVariantMap& platformData);

 private:
  // A call: to come to the front (nothing), to look a text up, or the selection (selection).
  struct TCall {
    std::optional<QString> text{};
    bool selection = false;
    QByteArray token{};  // the caller's XDG activation token
    bool pointer = false;
    std::optional<QByteArray> picture{};
    QString pictureOf{};
  };
  void Deliver(const TCall& call);
  void DeliverAfterReply(TCall call, const QVariantMap& platformData);

  THandlers handlers_;
  bool pendingActivate_ = false;
  bool pendingSelection_ = false;
  std::optional<QString> pendingText_;
  QByteArray pendingToken_;
  bool pendingPointer_ = false;
  std::optional<QByteArray> pendingPicture_;
  QString pendingPictureOf_;
};

enum class TBusClaim {
  Owned,  // this process serves the name now
  Taken,  // another process serves it
  NoBus,  // no session bus to be had
};

// With no session bus to be found (no DBUS_SESSION_BUS_ADDRESS, no $XDG_RUNTIME_DIR/bus), sets
// DBUS_SESSION_BUS_ADDRESS to an address that keeps libdbus from starting a bus, for everything
// in the process that may ask for the session bus. Call before the application object exists.
void KeepFromStartingABus();
// Whether KeepFromStartingABus found no bus: nothing is asked of one then.
bool BusKeptAway();

// Registers object under kBusPath and asks for kBusName. Never queues for the name and never
// starts a bus: without DBUS_SESSION_BUS_ADDRESS (or the user's bus socket) it answers NoBus.
TBusClaim ClaimSessionName(TApplicationObject& object);

// Asks the process that owns kBusName to look text up (or, with empty text, to come to the
// front). True when it answered in time.
bool HandToRunning(const QString& text, int timeoutMs);
// Asks the process that owns kBusName to look up the primary selection in its popup. True when
// it answered in time.
bool HandSelectionToRunning(int timeoutMs);
// Asks the process that owns kBusName for action with parameter. True when it answered in time.
bool HandActionToRunning(const QString& action, const QVariantList& parameter, int timeoutMs);

// The text the Open method looks up for one URI.
QString TextOfUri(const QString& uri);

}  // namespace ui
