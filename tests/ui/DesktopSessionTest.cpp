/*
 * Checks two choices the desktop session makes from what the environment offers: the Qt platform
 * list to ask for, and the backend for the text selection. PreferredPlatforms takes three strings
 * and returns a semicolon-separated list, empty when it has nothing to add. ChooseSelectionBackend
 * takes TSessionFacts, which hold the desktop name, whether the window runs on Wayland, whether
 * Wayland was reached, the Wayland globals offered and whether DISPLAY is set. Each test runs a
 * table of cases through one function.
 */
#include <gtest/gtest.h>

#include "desktop/DesktopSession.h"

namespace {

using ui::TSelectionBackend;

// Wayland comes first, with xcb behind it, when the session type is "wayland" or WAYLAND_DISPLAY
// is non-empty. A session type of "x11" keeps xcb first even with a display set. Any non-empty
// platform gives an empty result.
TEST(DesktopSessionTest, WaylandSessionsGetANativeWindowWithXWaylandBehind) {
  const struct {
    const char* qtPlatform;
    const char* sessionType;
    const char* waylandDisplay;
    const char* expected;
  } cases[] = {
      {"", "wayland", "wayland-0", "wayland;xcb"},
      {"", "", "wayland-1", "wayland;xcb"},  // only WAYLAND_DISPLAY, as a bare compositor gives
      {"", "wayland", "", "wayland;xcb"},    // Qt finds wayland-0 itself
      {"", "x11", "", "xcb;wayland"},
      {"", "x11", "wayland-0", "xcb;wayland"},  // a nested compositor in an X11 session
      {"", "", "", "xcb;wayland"},
      {"", "tty", "", "xcb;wayland"},
      {"xcb", "wayland", "wayland-0", ""},  // the user's choice stands
      {"offscreen", "", "", ""},
  };
  for (const auto& c : cases) {
    // Joins the inputs with '|', so a failing case reads, for example, "|x11|wayland-0".
    SCOPED_TRACE(std::string(c.qtPlatform) + "|" + c.sessionType + "|" + c.waylandDisplay);
    // The result is compared as a QByteArray, so an empty expected string means no platform list
    // is given.
    EXPECT_EQ(ui::PreferredPlatforms(c.qtPlatform, c.sessionType, c.waylandDisplay),
              QByteArray(c.expected));
  }
}

TEST(DesktopSessionTest, TheBackendFollowsWhatTheSessionOffers) {
  // The globals shared by every case: a primary-selection manager but no data-control manager.
  // Used alone, they stand for sessions like GNOME.
  const std::vector<ui::TWaylandGlobal> plain = {
      {"wl_compositor", 5}, {"wl_seat", 8}, {"zwp_primary_selection_device_manager_v1", 1}};
  // Copies plain and appends the extra globals, so the variants differ only in their data-control
  // entries.
  auto with = [&](std::vector<ui::TWaylandGlobal> more) {
    std::vector<ui::TWaylandGlobal> all = plain;
    all.insert(all.end(), more.begin(), more.end());
    return all;
  };
  // Version 1 alone never yields WlrDataControl below, only XWayland or None.
  const auto wlr1 = with({{"zwlr_data_control_manager_v1", 1}});
  const auto wlr2 = with({{"zwlr_data_control_manager_v1", 2}});
  // With both managers offered, the ext one wins over wlr version 2.
  const auto both = with({{"zwlr_data_control_manager_v1", 2}, {"ext_data_control_manager_v1", 1}});
  const struct {
    const char* session;
    ui::TSessionFacts facts;
    TSelectionBackend expected;
  } cases[] = {
      // desktop, window on Wayland, Wayland reached, offered, DISPLAY
      {"X11 session", {"XFCE", false, false, {}, true}, TSelectionBackend::QtClipboard},
      {"sway 1.7", {"sway", true, true, wlr2, true}, TSelectionBackend::WlrDataControl},
      {"sway without XWayland",
       {"sway", true, true, wlr2, false},
       TSelectionBackend::WlrDataControl},
      {"KDE Plasma 5.27", {"KDE", true, true, wlr2, true}, TSelectionBackend::WlrDataControl},
      {"a newer compositor", {"KDE", true, true, both, true}, TSelectionBackend::ExtDataControl},
      // Version 1 carries the clipboard only.
      {"an old wlroots", {"", true, true, wlr1, false}, TSelectionBackend::None},
      {"an old wlroots with XWayland", {"", true, true, wlr1, true}, TSelectionBackend::XWayland},
      {"GNOME", {"GNOME", true, true, plain, true}, TSelectionBackend::XWayland},
      {"Ubuntu's GNOME", {"ubuntu:GNOME", true, true, plain, true}, TSelectionBackend::XWayland},
      {"GNOME without XWayland", {"GNOME", true, true, plain, false}, TSelectionBackend::None},
      // KWin passes no native selection on to XWayland.
      {"KDE without data-control", {"KDE", true, true, plain, true}, TSelectionBackend::None},
      // Forced onto XWayland: data-control still sees native programs' selections.
      {"X11 client on sway", {"sway", false, true, wlr2, true}, TSelectionBackend::WlrDataControl},
      {"X11 client on GNOME", {"GNOME", false, true, plain, true}, TSelectionBackend::QtClipboard},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.session);
    // Comparing names rather than enum values makes a failure print readable backends.
    EXPECT_STREQ(ui::BackendName(ui::ChooseSelectionBackend(c.facts)), ui::BackendName(c.expected));
  }
}

}  // namespace
