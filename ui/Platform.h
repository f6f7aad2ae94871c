#pragma once

// The message dialogs behind ui/Ports.h, memory kept for reuse and an application-wide event
// hook. The desktop's services behind the other ports are in desktop/.

#include <QObject>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ui/Ports.h"

class QEvent;

namespace ui {

// Message dialogs over QMessageBox: caption and icon by type, the program's button labels,
// modal and centred on the screen.
class TQtDialogs : public IDialogs {
 public:
  int MessageDlg(const std::string& text, DialogType type, DialogButtons buttons) override;
  void ErrorBox(const std::string& caption, const std::string& text) override;
};

// Keeps memory the program frees for its next use instead of handing it back to the system at
// once. A look-up of thousands of rows allocates and frees megabytes; with the C library's
// defaults much of it went back and came again as fresh pages, and on a virtual machine the
// page faults alone cost a look-up up to twice its time. Call once, before the window exists.
void KeepFreedMemory();

// An application-wide hook that sees every event the application delivers to a widget before
// the widget does; the handler returns true to drop the event.
class TApplicationEvents : public QObject {
  Q_OBJECT
 public:
  using Handler = std::function<bool(QObject* target, QEvent* event)>;
  explicit TApplicationEvents(QObject* parent = nullptr);
  ~TApplicationEvents() override;

  Handler OnMessage;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace ui
