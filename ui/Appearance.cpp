#include "ui/Appearance.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace ui {

namespace {

// Navy and red link labels; their twins keep the hue and reach 4.5:1 on the dark window.
const struct {
  QColor light, dark;
} kTwins[] = {
    {QColor(0, 0, 128), QColor(0x8e, 0xc5, 0xff)},
    {QColor(255, 0, 0), QColor(0xff, 0x8a, 0x80)},
};

const QPalette::ColorRole kTextRoles[] = {QPalette::WindowText, QPalette::ButtonText,
                                          QPalette::Text};
const QPalette::ColorGroup kGroups[] = {QPalette::Active, QPalette::Inactive, QPalette::Disabled};

// Gives the widget's own text colours the twins of the scheme; true when one changed.
void Recolour(QWidget& widget, bool dark) {
  if (!widget.testAttribute(Qt::WA_SetPalette)) return;
  QPalette palette = widget.palette();
  bool changed = false;
  for (const auto group : kGroups) {
    for (const auto role : kTextRoles) {
      const QColor now = palette.color(group, role);
      const QColor wanted = dark ? DarkTwin(now) : LightTwin(now);
      if (wanted != now) {
        palette.setColor(group, role, wanted);
        changed = true;
      }
    }
  }
  if (changed) widget.setPalette(palette);
}

}  // namespace

bool IsDarkScheme(std::optional<unsigned> preference, const QColor& platformWindow) {
  if (preference == kPreferDark) return true;
  if (preference == kPreferLight) return false;
  return platformWindow.lightness() < 128;
}

QPalette DarkPalette() {
  const QColor window(0x2b, 0x2e, 0x2c);
  const QColor text(0xe3, 0xe6, 0xe3);
  const QColor base(0x1c, 0x1f, 0x1d);
  const QColor button(0x36, 0x3a, 0x37);
  const QColor muted(0x80, 0x87, 0x82);
  QPalette p(button, window);
  p.setColor(QPalette::WindowText, text);
  p.setColor(QPalette::Base, base);
  p.setColor(QPalette::AlternateBase, QColor(0x25, 0x29, 0x26));
  p.setColor(QPalette::Text, text);
  p.setColor(QPalette::ButtonText, text);
  p.setColor(QPalette::BrightText, QColor(0xff, 0x8a, 0x80));
  p.setColor(QPalette::Light, QColor(0x4b, 0x50, 0x4c));
  p.setColor(QPalette::Midlight, QColor(0x3d, 0x41, 0x3e));
  p.setColor(QPalette::Mid, QColor(0x55, 0x5b, 0x57));
  p.setColor(QPalette::Dark, QColor(0x17, 0x19, 0x18));
  p.setColor(QPalette::Shadow, QColor(0x0c, 0x0d, 0x0c));
  p.setColor(QPalette::Highlight, QColor(0x2f, 0x6b, 0x41));
  p.setColor(QPalette::HighlightedText, QColor(0xff, 0xff, 0xff));
  p.setColor(QPalette::Link, QColor(0x8e, 0xc5, 0xff));
  p.setColor(QPalette::LinkVisited, QColor(0xc3, 0xa6, 0xff));
  p.setColor(QPalette::ToolTipBase, window);
  p.setColor(QPalette::ToolTipText, text);
  p.setColor(QPalette::PlaceholderText, muted);
  for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
    p.setColor(QPalette::Disabled, role, muted);
  }
  p.setColor(QPalette::Disabled, QPalette::Highlight, QColor(0x44, 0x48, 0x45));
  return p;
}

QColor DarkTwin(const QColor& light) {
  for (const auto& t : kTwins) {
    if (light == t.light) return t.dark;
  }
  return light;
}

QColor LightTwin(const QColor& shown) {
  for (const auto& t : kTwins) {
    if (shown == t.dark) return t.light;
  }
  return shown;
}

TAppearance& TAppearance::Shared() {
  static QPointer<TAppearance> shared;
  if (shared.isNull()) shared = new TAppearance(qApp);
  return *shared;
}

TAppearance::TAppearance(QObject* parent)
    : QObject(parent), platformWindow_(QApplication::palette().color(QPalette::Window)) {
  qApp->installEventFilter(this);
}

void TAppearance::Follow(IColorSchemePortal* portal) {
  ++generation_;
  preference_.reset();
  if (!ownPalette_) platformWindow_ = QApplication::palette().color(QPalette::Window);
  if (portal != nullptr) {
    const int generation = generation_;
    portal->Watch([this, generation](unsigned preference) {
      if (generation != generation_) return;
      preference_ = preference;
      Decide();
    });
  }
  Decide();
}

void TAppearance::Decide() { Apply(IsDarkScheme(preference_, platformWindow_)); }

namespace {

// Qt tells windows of a new application palette through their platform windows; one never
// shown yet (the about window, made hidden) has none and would keep the old palette.
void TellHiddenWindows() {
  QEvent changed(QEvent::ApplicationPaletteChange);
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (window->windowHandle() == nullptr) QCoreApplication::sendEvent(window, &changed);
  }
}

}  // namespace

void TAppearance::Apply(bool dark) {
  if (dark && !ownPalette_) {
    QApplication::setPalette(DarkPalette());
    ownPalette_ = true;
    TellHiddenWindows();
  } else if (!dark && ownPalette_) {
    // A palette that sets no role hands every role back to the platform.
    QApplication::setPalette(QPalette());
    ownPalette_ = false;
    TellHiddenWindows();
  }
  if (dark == dark_) return;
  dark_ = dark;
  for (QWidget* widget : QApplication::allWidgets()) Recolour(*widget, dark_);
  emit DarkChanged(dark_);
}

void TAppearance::PlatformThemeChanged() {
  themeCheckQueued_ = false;
  // The portal's word stands; only the platform palette's lightness is read again.
  if (preference_ == kPreferDark || preference_ == kPreferLight) return;
  if (ownPalette_) {
    QApplication::setPalette(QPalette());
    ownPalette_ = false;
    TellHiddenWindows();
  }
  platformWindow_ = QApplication::palette().color(QPalette::Window);
  Decide();
}

bool TAppearance::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::PaletteChange:
      // A control given one of the light colours while the scheme is dark gets its twin.
      if (dark_ && watched->isWidgetType()) Recolour(*static_cast<QWidget*>(watched), true);
      break;
    case QEvent::ThemeChange:
      // Sent to every window: one look at the platform palette for all of them.
      if (!themeCheckQueued_) {
        themeCheckQueued_ = true;
        QTimer::singleShot(0, this, &TAppearance::PlatformThemeChanged);
      }
      break;
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace ui
