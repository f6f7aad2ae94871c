#pragma once

// Light or dark: the desktop's colour scheme, followed while the program runs. One object for
// the whole program: the application's palette, the colours the windows set on their own
// controls and every entry view's style sheet follow it.

#include <QColor>
#include <QObject>
#include <QPalette>
#include <functional>
#include <optional>

namespace ui {

// The freedesktop appearance setting `color-scheme`: 0 no preference, 1 prefer dark, 2 prefer
// light.
enum : unsigned { kNoPreference = 0, kPreferDark = 1, kPreferLight = 2 };

// Where the desktop's preference comes from: the settings portal on the session bus
// (ui/PortalColorScheme), a fake in tests.
class IColorSchemePortal {
 public:
  virtual ~IColorSchemePortal() = default;
  // Starts reading the preference and watching it. changed receives every value the portal
  // gives, the first answer included, on the user-interface thread: at once, later or never.
  virtual void Watch(std::function<void(unsigned preference)> changed) = 0;
};

// Dark when the portal prefers dark; light when it prefers light; otherwise dark when the
// platform palette's window colour is dark.
bool IsDarkScheme(std::optional<unsigned> preference, const QColor& platformWindow);

// The window palette of the dark scheme.
QPalette DarkPalette();

// The dark scheme's counterpart of a colour the windows set on their own controls (navy and red
// link labels), and back. Other colours map to themselves.
QColor DarkTwin(const QColor& light);
QColor LightTwin(const QColor& shown);

class TAppearance : public QObject {
  Q_OBJECT
 public:
  // The program's one appearance, made on first use (after the application object).
  static TAppearance& Shared();

  bool Dark() const { return dark_; }

  // Follows the desktop from now on: portal's answers where it gives them (null: none), the
  // platform palette otherwise. The portal must outlive the following or be replaced.
  void Follow(IColorSchemePortal* portal);

 signals:
  void DarkChanged(bool dark);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  explicit TAppearance(QObject* parent);
  void Decide();
  void Apply(bool dark);
  void PlatformThemeChanged();

  std::optional<unsigned> preference_;
  QColor platformWindow_;
  bool dark_ = false;
  bool ownPalette_ = false;  // the application palette is ours, not the platform's
  bool themeCheckQueued_ = false;
  int generation_ = 0;  // answers of a portal no longer followed are dropped
};

}  // namespace ui
