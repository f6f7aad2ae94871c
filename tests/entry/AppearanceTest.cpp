// The desktop's colour scheme: how it is decided, the window palette, the colours windows set
// on their own controls, and the style sheet the entry view reads, under a fake portal.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QLabel>
#include <QTextCursor>
#include <QTextDocument>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "desktop/PortalColorScheme.h"
#include "tests/support/FakeColorScheme.h"
#include "tests/support/TempDir.h"
#include "ui/Appearance.h"
#include "ui/EmbeddedWB.h"
#include "ui/Files.h"
#include "ui/Gbk.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ScopedColorScheme;

// Each row pairs a portal answer (nullopt meaning no portal) with the platform's window colour. A
// dark or light preference wins over the palette, as the prefer-dark row with a light window
// shows. No portal and no-preference both let the window colour decide, and an unlisted value such
// as 7 with a dark window still comes out dark.
TEST(ColorScheme, ThePortalDecidesWhereItPrefersElseThePlatformPalette) {
  const QColor light(0xef, 0xef, 0xef), dark(0x31, 0x36, 0x3b);
  const struct {
    std::optional<unsigned> preference;
    QColor window;
    bool dark;
  } cases[] = {
      {std::nullopt, light, false},
      {std::nullopt, dark, true},
      {ui::kNoPreference, dark, true},
      {ui::kNoPreference, light, false},
      {ui::kPreferDark, light, true},
      {ui::kPreferLight, dark, false},
      {7u, dark, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ui::IsDarkScheme(c.preference, c.window), c.dark)
        << c.preference.value_or(99) << " " << c.window.name().toStdString();
  }
}

// ReadOne answers a variant; the older Read a variant holding one.
TEST(ColorScheme, PortalRepliesOfBothCalls) {
  // The call is never sent: createReply and createErrorReply only build reply messages from it, so
  // PreferenceOf is checked on message contents alone.
  const QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.portal.Desktop"),
      QStringLiteral("/org/freedesktop/portal/desktop"),
      QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("ReadOne"));
  const QVariant one = QVariant::fromValue(QDBusVariant(1u));
  // Each QDBusVariant adds one layer, so PreferenceOf has to unwrap both layers here to reach 2.
  const QVariant nested = QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(2u))));
  EXPECT_EQ(ui::TPortalColorScheme::PreferenceOf(call.createReply(one)), 1u);
  EXPECT_EQ(ui::TPortalColorScheme::PreferenceOf(call.createReply(nested)), 2u);
  // A value that is not a number, like this string, yields no preference rather than a guess, and
  // so does an error reply.
  const QVariant text = QVariant::fromValue(QDBusVariant(QStringLiteral("dark")));
  EXPECT_EQ(ui::TPortalColorScheme::PreferenceOf(call.createReply(text)), std::nullopt);
  EXPECT_EQ(ui::TPortalColorScheme::PreferenceOf(call.createErrorReply(
                QStringLiteral("org.freedesktop.portal.Error.NotFound"), QStringLiteral("none"))),
            std::nullopt);
}

TEST(ColorScheme, TheDarkPaletteAndTheTwinsOfTheWindowsColoursReachAa) {
  // The contrast ratio of two colours, taken from their relative luminance, runs from 1 to 21.
  // White against black gives (1 + 0.05) / (0 + 0.05) = 21, and 4.5 is the floor the test name
  // calls AA.
  const auto contrast = [](const QColor& a, const QColor& b) {
    const auto lum = [](const QColor& c) {
      const auto ch = [](double v) {
        // Linearises one gamma-encoded channel in 0..1. Small values scale linearly, so 0.03 gives
        // about 0.0023, and larger ones follow the 2.4 power curve.
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
      };
      return 0.2126 * ch(c.redF()) + 0.7152 * ch(c.greenF()) + 0.0722 * ch(c.blueF());
    };
    const double x = lum(a), y = lum(b);
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
  };
  const QPalette p = ui::DarkPalette();
  const struct {
    QColor text, background;
    const char* what;
  } pairs[] = {
      {p.color(QPalette::WindowText), p.color(QPalette::Window), "window text"},
      {p.color(QPalette::Text), p.color(QPalette::Base), "text"},
      {p.color(QPalette::ButtonText), p.color(QPalette::Button), "button text"},
      {p.color(QPalette::HighlightedText), p.color(QPalette::Highlight), "selection"},
      {p.color(QPalette::Link), p.color(QPalette::Base), "link"},
      {ui::DarkTwin(QColor(0, 0, 128)), p.color(QPalette::Window), "navy label"},
      {ui::DarkTwin(QColor(255, 0, 0)), p.color(QPalette::Window), "red label"},
  };
  for (const auto& c : pairs) EXPECT_GE(contrast(c.text, c.background), 4.5) << c.what;
  EXPECT_LT(p.color(QPalette::Window).lightness(), 128);
}

TEST(ColorScheme, TheWindowPaletteAndOwnColoursFollowTheDesktop) {
  // The platform's window colour is captured before any scheme is forced, so the return to light
  // can be compared exactly.
  const QColor platform = QApplication::palette().color(QPalette::Window);
  ASSERT_GE(platform.lightness(), 128);  // offscreen: light
  QLabel link(QStringLiteral("官方主页"));
  QPalette navy = link.palette();
  navy.setColor(QPalette::WindowText, QColor(0, 0, 128));
  // The navy is set before going dark, to show that colours a window already chose are replaced by
  // their twins on the switch.
  link.setPalette(navy);

  // The scoped fake portal announces prefer-dark, and from here the shared appearance, the
  // application palette and the label follow it.
  ScopedColorScheme scheme(ui::kPreferDark);
  EXPECT_TRUE(ui::TAppearance::Shared().Dark());
  EXPECT_EQ(QApplication::palette().color(QPalette::Window),
            ui::DarkPalette().color(QPalette::Window));
  EXPECT_EQ(link.palette().color(QPalette::WindowText), ui::DarkTwin(QColor(0, 0, 128)));
  // A colour set while dark gets its twin too.
  QPalette red = link.palette();
  red.setColor(QPalette::WindowText, QColor(255, 0, 0));
  link.setPalette(red);
  EXPECT_EQ(link.palette().color(QPalette::WindowText), ui::DarkTwin(QColor(255, 0, 0)));

  scheme.fake.Say(ui::kPreferLight);
  EXPECT_FALSE(ui::TAppearance::Shared().Dark());
  EXPECT_EQ(QApplication::palette().color(QPalette::Window), platform);
  // Going light gives back the red the label last asked for, not its twin, so the requested colour
  // has to be kept while dark.
  EXPECT_EQ(link.palette().color(QPalette::WindowText), QColor(255, 0, 0));

  // No preference: the platform palette, light here.
  scheme.fake.Say(ui::kPreferDark);
  scheme.fake.Say(ui::kNoPreference);
  EXPECT_FALSE(ui::TAppearance::Shared().Dark());
  EXPECT_EQ(QApplication::palette().color(QPalette::Window), platform);
}

// No portal: a dark platform palette makes the program dark, and a change of the platform's
// theme has it looked at again (here the theme goes back to the light offscreen one).
TEST(ColorScheme, WithoutAPortalThePlatformPaletteDecidesAgainOnAThemeChange) {
  // The platform palette is dark, and Follow(nullptr) drops any portal, so only this palette
  // decides.
  QApplication::setPalette(QPalette(QColor(0x3a, 0x3a, 0x3a), QColor(0x32, 0x32, 0x32)));
  ui::TAppearance::Shared().Follow(nullptr);
  EXPECT_TRUE(ui::TAppearance::Shared().Dark());
  EXPECT_EQ(QApplication::palette().color(QPalette::Window),
            ui::DarkPalette().color(QPalette::Window));

  QWidget window;
  QEvent themeChange(QEvent::ThemeChange);
  // The theme change is sent twice and processEvents runs any queued handling, so the program must
  // end light, on the offscreen palette, after repeated changes.
  QApplication::sendEvent(&window, &themeChange);
  QApplication::sendEvent(&window, &themeChange);
  QApplication::processEvents();
  EXPECT_FALSE(ui::TAppearance::Shared().Dark());
  EXPECT_GE(QApplication::palette().color(QPalette::Window).lightness(), 128);
}

// A portal answers only after the program has moved on to another: its answer is dropped.
TEST(ColorScheme, AnswersOfAPortalNoLongerFollowedAreDropped) {
  testsupport::FakeColorScheme old;
  // The old fake is followed first, then the scope switches to a new fake that says light. The old
  // fake's later dark answer must leave the program light.
  ui::TAppearance::Shared().Follow(&old);
  ScopedColorScheme scheme(ui::kPreferLight);
  old.Say(ui::kPreferDark);
  EXPECT_FALSE(ui::TAppearance::Shared().Dark());
}

// Writes, in the temporary working folder, a light sheet and a dark one named encd-dark.css beside
// a GBK page that links only ./encd.css. The word's colour then shows which sheet a view applied.
class SheetChoice : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory("html");
    ui::WriteFileBytes("html/encd.css", ".word{color:#1a5c2e} body{background-color:#ffffff}");
    ui::WriteFileBytes("html/encd-dark.css", ".word{color:#8fd19e} body{background-color:#1c1f1d}");
    page_ =
        Gbk("<html><head><meta http-equiv=\"content-type\" content=\"text/html;charset=gbk\">"
            "<link href=\"./encd.css\" rel=\"stylesheet\" type=\"text/css\" /></head><body>"
            "<p class=\"word\">苹果</p></body></html>");
    ui::WriteFileBytes("html/1.html", page_);
    path_ = ui::LocalPathToGbk((dir_.path() / "html" / "1.html").string());
  }
  static std::string Gbk(const char* s) { return ui::Gbk(s); }
  QColor WordColour(const ui::TEmbeddedWB& view) const {
    const QTextCursor at = view.document()->find(QStringLiteral("苹果"));
    return at.charFormat().foreground().color();
  }

  testsupport::TempWorkDir dir_;
  std::string page_, path_;
};

TEST_F(SheetChoice, EveryViewReadsTheSheetOfTheSchemeAndFollowsItsChanges) {
  ui::TEmbeddedWB view;
  view.Navigate(path_);
  EXPECT_EQ(WordColour(view), QColor(0x1a, 0x5c, 0x2e));
  {
    ScopedColorScheme scheme(ui::kPreferDark);
    // The page on show is laid out again at once; a view made later starts dark.
    EXPECT_EQ(WordColour(view), QColor(0x8f, 0xd1, 0x9e));
    ui::TEmbeddedWB other;
    other.Navigate(path_);
    EXPECT_EQ(WordColour(other), QColor(0x8f, 0xd1, 0x9e));

    scheme.fake.Say(ui::kPreferLight);
    EXPECT_EQ(WordColour(view), QColor(0x1a, 0x5c, 0x2e));
    EXPECT_EQ(WordColour(other), QColor(0x1a, 0x5c, 0x2e));
    scheme.fake.Say(ui::kPreferDark);
    EXPECT_EQ(WordColour(other), QColor(0x8f, 0xd1, 0x9e));

    // A folder without the dark sheet keeps the light one.
    fs::remove("html/encd-dark.css");
    // The view has to navigate again before the missing dark sheet counts, and the page then falls
    // back to the light colours.
    view.Navigate(path_);
    EXPECT_EQ(WordColour(view), QColor(0x1a, 0x5c, 0x2e));
  }
  // The page file stays as written.
  std::ifstream in("html/1.html", std::ios::binary);
  // Going dark and back must not rewrite the page file's link; the byte-for-byte match shows the
  // file is left as written.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), page_);
}

}  // namespace
