/*
 * Asks the X server, over Qt's own X11 connection, which buttons are held. Without that connection
 * (a Wayland window, other platforms) or without a reply, the answer is false.
 */
#include "desktop/PointerButtons.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <cstdlib>
#include <memory>

namespace ui {

bool PointerButtonDown() {
  const auto* x11 =
      qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
  if (connection == nullptr) return false;
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
  if (screen == nullptr) return false;
  // The reply is malloc'ed by xcb, so it is freed with std::free.
  const std::unique_ptr<xcb_query_pointer_reply_t, decltype(&std::free)> reply(
      xcb_query_pointer_reply(connection, xcb_query_pointer(connection, screen->root), nullptr),
      &std::free);
  if (!reply) return false;
  // Only buttons 1 to 3 count, so a wheel step does not.
  constexpr auto kButtons = XCB_BUTTON_MASK_1 | XCB_BUTTON_MASK_2 | XCB_BUTTON_MASK_3;
  return (reply->mask & kButtons) != 0;
}

}  // namespace ui
