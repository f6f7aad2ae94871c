#include "ui/X11Time.h"

#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWidget>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace ui {

namespace {

template <class T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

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
  // Appending nothing changes nothing but still brings a property notice with the time.
  xcb_change_property(connection, XCB_PROP_MODE_APPEND, static_cast<xcb_window_t>(window.winId()),
                      atom->atom, XCB_ATOM_STRING, 8, 0, nullptr);
  // The answer to a request sent after it comes after the notice, which is then queued.
  const Reply<xcb_get_input_focus_reply_t> sync(
      xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr), &std::free);
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace ui
