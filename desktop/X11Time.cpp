#include "desktop/X11Time.h"

#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace ui {

namespace {

template <class T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

// Long enough for a slow, loaded machine; the notice is the server's answer and always comes
// unless the connection is gone.
constexpr int kNoticeWaitMs = 2000;

// Sees the property notice of one window and atom go by on its way to Qt.
class TNoticeWatch : public QAbstractNativeEventFilter {
 public:
  TNoticeWatch(xcb_window_t window, xcb_atom_t atom) : window_(window), atom_(atom) {}
  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7F) != XCB_PROPERTY_NOTIFY) return false;
    const auto* notice = static_cast<const xcb_property_notify_event_t*>(message);
    if (notice->window == window_ && notice->atom == atom_) seen_ = true;
    return false;  // Qt takes its time from it
  }
  bool Seen() const { return seen_; }

 private:
  xcb_window_t window_;
  xcb_atom_t atom_;
  bool seen_ = false;
};

}  // namespace

void CatchUpWithServerTime(QWidget& window) {
  const auto* x11 =
      qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
  if (connection == nullptr || !window.windowHandle()) return;
  static constexpr char kName[] = "_QINGHE_TIME";
  const Reply<xcb_intern_atom_reply_t> atom(
      xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, std::strlen(kName), kName),
                            nullptr),
      &std::free);
  if (!atom) return;
  const auto id = static_cast<xcb_window_t>(window.winId());
  TNoticeWatch watch(id, atom->atom);
  qGuiApp->installNativeEventFilter(&watch);
  // Appending nothing changes nothing but still brings a property notice with the time.
  xcb_change_property(connection, XCB_PROP_MODE_APPEND, id, atom->atom, XCB_ATOM_STRING, 8, 0,
                      nullptr);
  xcb_flush(connection);
  // Qt reads events on a thread of its own and hands them on later: the notice has reached Qt,
  // and Qt its time, only once Qt has dispatched it. Until then a focus request would carry a
  // time from before the last focus change, which the server ignores.
  QTimer wake;
  wake.setSingleShot(true);
  wake.start(kNoticeWaitMs);
  const QDeadlineTimer deadline(kNoticeWaitMs);
  while (!watch.Seen() && !deadline.hasExpired() && !xcb_connection_has_error(connection)) {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents |
                                    QEventLoop::WaitForMoreEvents);
  }
  qGuiApp->removeNativeEventFilter(&watch);
}

}  // namespace ui
