#pragma once

// A key of the program's own on X11: grabbed on the root window, so that it reaches the program
// wherever the focus is, with NumLock and CapsLock on or off. Another program may hold it.

#include <QAbstractNativeEventFilter>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

namespace ui {

struct TKeyChord {
  std::uint16_t modifiers = 0;  // the X server's modifier mask
  std::uint32_t keysym = 0;
};

// "Ctrl+Alt+E" as Qt writes keys (Ctrl, Alt, Shift, Meta before a letter, a digit or F1..F12);
// nothing for any other text or a key without Ctrl, Alt or Meta.
std::optional<TKeyChord> ParseKeyChord(const QString& text);

class IKeyGrab {
 public:
  enum class TGrab {
    Grabbed,
    Held,         // another program holds it
    Invalid,      // no key ParseKeyChord reads, or none on the keyboard
    Unavailable,  // no X11 connection
  };
  virtual ~IKeyGrab() = default;
  // Takes key (ParseKeyChord's text) in place of the one held before.
  virtual TGrab Grab(const QString& key) = 0;
  virtual void Release() = 0;
  // Called on the interface thread when the key is pressed.
  std::function<void()> pressed;
};

// On Qt's own X connection; its key events come through Qt's event dispatch.
class TX11KeyGrab : public IKeyGrab, public QAbstractNativeEventFilter {
 public:
  ~TX11KeyGrab() override;
  TGrab Grab(const QString& key) override;
  void Release() override;
  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

 private:
  std::uint8_t keycode_ = 0;
  std::uint16_t modifiers_ = 0;
  bool filtering_ = false;
};

}  // namespace ui
