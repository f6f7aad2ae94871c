#pragma once

// The primary selection of the whole session (the text the user last selected, in any
// program), watched without the keyboard focus. One backend per kind of session (see
// DesktopSession.h); the program sees only this.

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "desktop/DesktopSession.h"

namespace ui {

class TSelectionWatch : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  // Reads the selection as it is now; done gets its text, empty when there is none or it could
  // not be read. done may be called before Read returns, or later.
  virtual void Read(std::function<void(const QString&)> done) = 0;
  // Whether another program's selection can reach Changed at all.
  virtual bool Watches() const { return true; }
  // Whether Read sees another program's selection only once a window of ours has the keyboard
  // focus, and none has it now (a native Wayland window with nothing to watch through): the
  // compositor hands the selection over, and Changed tells it, as the focus comes.
  virtual bool WantsFocus() const { return false; }

 signals:
  // Another program (or this one) selected text. Not sent for the selection that was there
  // when the watch began.
  void Changed(const QString& text);
};

// Longest selection read, in bytes: what is longer is no word or phrase to look up, and is
// dropped unread past this.
constexpr int kSelectionReadLimit = 64 * 1024;

// The watch for this session (Qt's clipboard where no other applies). backend, when not null,
// gets the kind chosen.
std::unique_ptr<TSelectionWatch> WatchSelection(TSelectionBackend* backend = nullptr);

}  // namespace ui
