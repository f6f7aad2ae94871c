#include "desktop/DesktopSession.h"

#include <wayland-client.h>

#include <QGuiApplication>
#include <QList>
#include <algorithm>

namespace ui {

namespace {

constexpr char kExtManager[] = "ext_data_control_manager_v1";
constexpr char kWlrManager[] = "zwlr_data_control_manager_v1";
// Version 1 of the wlroots protocol carries only the clipboard, not the primary selection.
constexpr unsigned kWlrPrimaryVersion = 2;

bool OnDesktop(const QByteArray& desktops, const char* name) {
  // XDG_CURRENT_DESKTOP is a colon-separated list, e.g. "ubuntu:GNOME".
  const QList<QByteArray> names = desktops.split(':');
  return std::any_of(names.begin(), names.end(), [name](const QByteArray& one) {
    return one.compare(name, Qt::CaseInsensitive) == 0;
  });
}

void AddGlobal(void* data, wl_registry*, uint32_t, const char* interface, uint32_t version) {
  static_cast<std::vector<TWaylandGlobal>*>(data)->push_back({QByteArray(interface), version});
}

void RemoveGlobal(void*, wl_registry*, uint32_t) {}

const wl_registry_listener kGlobals = {AddGlobal, RemoveGlobal};

}  // namespace

QByteArray PreferredPlatforms(const QByteArray& qtPlatform, const QByteArray& sessionType,
                              const QByteArray& waylandDisplay) {
  if (!qtPlatform.isEmpty()) return {};
  const bool wayland =
      sessionType == "wayland" || (sessionType != "x11" && !waylandDisplay.isEmpty());
  return wayland ? QByteArrayLiteral("wayland;xcb") : QByteArrayLiteral("xcb;wayland");
}

TSelectionBackend ChooseSelectionBackend(const TSessionFacts& facts) {
  if (facts.waylandReached) {
    const auto offers = [&](const char* name, unsigned version) {
      return std::any_of(facts.offered.begin(), facts.offered.end(), [&](const TWaylandGlobal& g) {
        return g.name == name && g.version >= version;
      });
    };
    if (offers(kExtManager, 1)) return TSelectionBackend::ExtDataControl;
    if (offers(kWlrManager, kWlrPrimaryVersion)) return TSelectionBackend::WlrDataControl;
  }
  // An X11 client (in an X11 session or under XWayland) watches as it always has.
  if (!facts.windowOnWayland) return TSelectionBackend::QtClipboard;
  // Mutter passes a native program's primary selection on to XWayland; KWin does not, so
  // there an X connection would watch in vain.
  if (facts.x11Display && !OnDesktop(facts.desktop, "KDE")) return TSelectionBackend::XWayland;
  return TSelectionBackend::None;
}

const char* BackendName(TSelectionBackend backend) {
  switch (backend) {
    case TSelectionBackend::QtClipboard:
      return "x11";
    case TSelectionBackend::ExtDataControl:
      return "ext-data-control-v1";
    case TSelectionBackend::WlrDataControl:
      return "wlr-data-control-unstable-v1";
    case TSelectionBackend::XWayland:
      return "xwayland";
    case TSelectionBackend::None:
      break;
  }
  return "none";
}

TSessionFacts CurrentSessionFacts() {
  TSessionFacts facts;
  facts.desktop = qgetenv("XDG_CURRENT_DESKTOP");
  facts.x11Display = !qEnvironmentVariableIsEmpty("DISPLAY");
  facts.windowOnWayland = QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
  // A connection of our own: Qt's, where it has one, belongs to Qt's own thread.
  if (facts.windowOnWayland || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
    if (wl_display* display = wl_display_connect(nullptr)) {
      wl_registry* registry = wl_display_get_registry(display);
      wl_registry_add_listener(registry, &kGlobals, &facts.offered);
      facts.waylandReached = wl_display_roundtrip(display) >= 0;
      wl_registry_destroy(registry);
      wl_display_disconnect(display);
    }
  }
  return facts;
}

}  // namespace ui
