#pragma once

// A key the desktop holds for the program: pressed wherever the focus is, it reaches the
// program, which never sees the key itself. The desktop may ask the user first (a dialog of its
// own) and lets the user change the key in its settings (ui/PortalShortcut on the freedesktop
// portal; a fake in tests).

#include <QMap>
#include <QObject>
#include <QString>
#include <functional>

class QWidget;

namespace ui {

// The ids of the program's keys, named as the bus actions they do.
inline constexpr char kSelectionKeyId[] = "lookup-selection";
inline constexpr char kPointerKeyId[] = "lookup-at-pointer";

class TGlobalShortcut : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;

  struct TBinding {
    enum class TAnswer { Bound, Declined, Failed };
    TAnswer answer = TAnswer::Failed;
    // Bound: the key as the desktop names it (may be empty when the desktop does not say).
    QString trigger;
    // Failed: why, as the desktop or the bus put it.
    QString why;
    // Bound: the program's other keys the desktop bound as well, by id, as the desktop names
    // them.
    QMap<QString, QString> others{};
  };

  // Whether the desktop can bind such a key at all; answered once, at once or later.
  virtual void Probe(std::function<void(bool offered)> answer) = 0;
  // Takes up the key: the one the desktop already holds for the program, else the desktop binds
  // one, asking the user as it sees fit (its dialog over window when that can be named). done
  // gets the answer, later.
  virtual void Bind(QWidget* window, std::function<void(const TBinding&)> done) = 0;
  // Stops listening to the key and ends what holds it; the desktop may keep its choice of key
  // for the next time.
  virtual void Release() = 0;

 signals:
  // The user pressed the key.
  void Activated();
  // The user pressed another key of the program's, named by its id.
  void OtherActivated(const QString& id);
};

}  // namespace ui
