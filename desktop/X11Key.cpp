/*
 * Turns a text such as "Ctrl+Alt+D" into X11 modifier bits and a keysym, grabs that chord on the
 * root window through Qt's own xcb connection, and calls pressed when the server delivers the key.
 * Each grab is made for all four combinations of CapsLock and NumLock, and Release undoes the same
 * four. Grab releases any earlier chord first and installs the native event filter on its first
 * success; the destructor removes it. A chord another client already holds is released at once and
 * reported as Held.
 */
#include "desktop/X11Key.h"

#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QStringList>
#include <cstdlib>
#include <memory>

namespace ui {

namespace {

// The locks a grab must not depend on: CapsLock, and NumLock where servers put it (Mod2).
constexpr std::uint16_t kLocks[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2,
                                    XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};
// F1 to F12 are taken as consecutive keysyms from this one.
constexpr std::uint32_t kKeysymF1 = 0xffbe;

xcb_connection_t* Connection() {
  // Null without a QGuiApplication or on a platform other than X11; Grab then answers Unavailable.
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 != nullptr ? x11->connection() : nullptr;
}

xcb_window_t Root(xcb_connection_t* connection) {
  return xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
}

// The first key of the keyboard that gives keysym, without Shift; 0 when none does.
std::uint8_t KeycodeOf(xcb_connection_t* connection, std::uint32_t keysym) {
  const xcb_setup_t* setup = xcb_get_setup(connection);
  // Keycodes run from min_keycode to max_keycode inclusive: with 8 and 255 that is 248 keys.
  const int count = setup->max_keycode - setup->min_keycode + 1;
  std::unique_ptr<xcb_get_keyboard_mapping_reply_t, decltype(&std::free)> mapping(
      xcb_get_keyboard_mapping_reply(
          connection, xcb_get_keyboard_mapping(connection, setup->min_keycode, count), nullptr),
      &std::free);
  if (!mapping) return 0;
  const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(mapping.get());
  const int per = mapping->keysyms_per_keycode;
  for (int key = 0; key < count; ++key) {
    // The mapping holds per keysyms for each keycode, the first being the one without Shift.
    if (per > 0 && syms[key * per] == keysym) {
      return static_cast<std::uint8_t>(setup->min_keycode + key);
    }
  }
  return 0;
}

}  // namespace

std::optional<TKeyChord> ParseKeyChord(const QString& text) {
  const QStringList parts = text.trimmed().split(QLatin1Char('+'));
  TKeyChord chord;
  // Every part but the last must name a modifier, or the chord is rejected; "Ctrl+Alt+D" gives
  // Control and Mod1 with keysym d.
  for (int i = 0; i + 1 < parts.size(); ++i) {
    const QString part = parts[i].trimmed().toLower();
    if (part == QLatin1String("ctrl")) {
      chord.modifiers |= XCB_MOD_MASK_CONTROL;
    } else if (part == QLatin1String("alt")) {
      chord.modifiers |= XCB_MOD_MASK_1;
    } else if (part == QLatin1String("shift")) {
      chord.modifiers |= XCB_MOD_MASK_SHIFT;
    } else if (part == QLatin1String("meta")) {
      chord.modifiers |= XCB_MOD_MASK_4;
    } else {
      return std::nullopt;
    }
  }
  // A key alone or with Shift only would be taken from every program's typing.
  if ((chord.modifiers & ~XCB_MOD_MASK_SHIFT) == 0) return std::nullopt;
  const QString key = parts.last().trimmed();
  // One ASCII letter or digit, stored lower-case, so "Ctrl+A" and "Ctrl+a" match alike.
  if (key.size() == 1 && key[0].isLetterOrNumber() && key[0].unicode() < 0x80) {
    chord.keysym = key[0].toLower().unicode();
    return chord;
  }
  bool number = false;
  const int function =
      key.size() > 1 && key[0].toUpper() == QLatin1Char('F') ? key.mid(1).toInt(&number) : 0;
  if (number && function >= 1 && function <= 12) {
    chord.keysym = kKeysymF1 + static_cast<std::uint32_t>(function - 1);
    return chord;
  }
  return std::nullopt;
}

TX11KeyGrab::~TX11KeyGrab() {
  Release();
  // Removed only if Grab installed it, and only while the application still exists.
  if (filtering_ && QCoreApplication::instance() != nullptr) {
    QCoreApplication::instance()->removeNativeEventFilter(this);
  }
}

IKeyGrab::TGrab TX11KeyGrab::Grab(const QString& key) {
  Release();
  xcb_connection_t* connection = Connection();
  if (connection == nullptr) return TGrab::Unavailable;
  const std::optional<TKeyChord> chord = ParseKeyChord(key);
  const std::uint8_t keycode = chord ? KeycodeOf(connection, chord->keysym) : 0;
  // Invalid both for text that does not parse and for a keysym no key on this keyboard gives.
  if (keycode == 0) return TGrab::Invalid;
  const xcb_window_t root = Root(connection);
  bool held = false;
  for (const std::uint16_t locks : kLocks) {
    const xcb_void_cookie_t cookie =
        xcb_grab_key_checked(connection, 1, root, chord->modifiers | locks, keycode,
                             XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    std::unique_ptr<xcb_generic_error_t, decltype(&std::free)> error(
        xcb_request_check(connection, cookie), &std::free);
    // BadAccess: another client grabbed it first.
    if (error) held = true;
  }
  // Stored even when held, so that Release ungrabs the combinations that did succeed.
  keycode_ = keycode;
  modifiers_ = chord->modifiers;
  if (held) {
    Release();
    return TGrab::Held;
  }
  if (!filtering_) {
    QCoreApplication::instance()->installNativeEventFilter(this);
    filtering_ = true;
  }
  return TGrab::Grabbed;
}

void TX11KeyGrab::Release() {
  xcb_connection_t* connection = Connection();
  // Nothing grabbed, or no connection to ungrab on: only the record is cleared.
  if (keycode_ == 0 || connection == nullptr) {
    keycode_ = 0;
    return;
  }
  const xcb_window_t root = Root(connection);
  for (const std::uint16_t locks : kLocks) {
    xcb_ungrab_key(connection, keycode_, root, modifiers_ | locks);
  }
  // The ungrab requests are unchecked; the flush sends them now.
  xcb_flush(connection);
  keycode_ = 0;
}

bool TX11KeyGrab::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
  if (keycode_ == 0 || eventType != "xcb_generic_event_t") return false;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  // The top bit of response_type only marks an event sent by another client, so it is masked off.
  if ((event->response_type & 0x7f) != XCB_KEY_PRESS) return false;
  const auto* press = static_cast<const xcb_key_press_event_t*>(message);
  // CapsLock, NumLock and the bits above 0xff are dropped: Ctrl+D pressed with CapsLock on still
  // matches Control alone.
  const std::uint16_t state = press->state & ~(XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2) & 0xff;
  if (press->detail != keycode_ || state != modifiers_) return false;
  if (pressed) pressed();
  // Returning true consumes the press, so Qt does not handle it further.
  return true;
}

}  // namespace ui
