// The main window in the dark scheme, its page zoom and the names a screen reader gets for its
// controls.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>
#include <fstream>

#include "app/Unit3.h"
#include "tests/app/AppFixture.h"
#include "tests/support/FakeColorScheme.h"
#include "ui/Accessible.h"
#include "ui/Appearance.h"
#include "ui/Controls.h"
#include "ui/DataGrid.h"
#include "ui/EmbeddedWB.h"
#include "ui/PageZoom.h"

namespace {

using apptest::AppTest;
using testsupport::ScopedColorScheme;

const QColor kNavy(0, 0, 128);
const QColor kRed(255, 0, 0);

class ComfortTest : public AppTest {
 protected:
  ComfortTest() {
    WriteMarker();
    WriteStores();
    std::ofstream("html/encd.css") << "p.word { color: #1a5c2e; }";
    std::ofstream("html/encd-dark.css") << "p.word { color: #8fd19e; }";
  }
  static QColor HeadwordColour(const Tflexora& w) {
    const QTextCursor at = w.EmbeddedWB1->document()->find(
        QString::fromStdString(ui::FromGbk(w.Look().LookupState.CurrentWord).toStdString()));
    return at.charFormat().foreground().color();
  }
};

TEST_F(ComfortTest, TheWindowFollowsTheDesktopIntoTheDarkAndBack) {
  Tflexora w(services);
  // Made hidden before the desktop goes dark, as at start-up.
  TForm3 about(services, w.Errors(), &w);
  ScopedColorScheme scheme(ui::kPreferDark);
  ASSERT_TRUE(dialogs.errors.empty());
  EXPECT_LT(w.palette().color(QPalette::Window).lightness(), 128);
  EXPECT_LT(w.EmbeddedWB1->palette().color(QPalette::Base).lightness(), 128);
  EXPECT_EQ(HeadwordColour(w), QColor(0x8f, 0xd1, 0x9e));
  // The navy and red labels show their twins, and the current-word label still changes
  // colour with every entry.
  EXPECT_EQ(w.Label3->palette().color(QPalette::WindowText), ui::DarkTwin(kNavy));
  EXPECT_EQ(w.Button1->palette().color(QPalette::ButtonText), ui::DarkTwin(kNavy));
  const QColor first = w.Label2->palette().color(QPalette::WindowText);
  EXPECT_EQ(first, ui::DarkTwin(kRed));
  w.shownr("select * from enci where id=1882");
  EXPECT_EQ(w.Label2->palette().color(QPalette::WindowText), ui::DarkTwin(kNavy));
  // The about window is dark too, but its web page keeps the white page it was made for.
  EXPECT_LT(about.palette().color(QPalette::Window).lightness(), 128);
  EXPECT_EQ(about.WebBrowser1->palette().color(QPalette::Base), QColor(Qt::white));
  EXPECT_EQ(about.WebBrowser1->palette().color(QPalette::Text), QColor(Qt::black));

  scheme.fake.Say(ui::kPreferLight);
  EXPECT_GE(w.palette().color(QPalette::Window).lightness(), 128);
  EXPECT_GE(about.palette().color(QPalette::Window).lightness(), 128);
  EXPECT_EQ(HeadwordColour(w), QColor(0x1a, 0x5c, 0x2e));
  EXPECT_EQ(w.Label3->palette().color(QPalette::WindowText), kNavy);
  EXPECT_EQ(w.Label2->palette().color(QPalette::WindowText), kNavy);
  w.shownr("select * from enci where id=1883");
  EXPECT_EQ(w.Label2->palette().color(QPalette::WindowText), kRed);
}

TEST_F(ComfortTest, ZoomKeysWorkFromTheSearchBoxAndTheZoomIsRememberedPerUser) {
  services.settingsFile = QString::fromStdString((dir_.path() / "settings.ini").string());
  {
    Tflexora w(services);
    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    w.Edit1->setFocus();
    QTest::keyClick(w.Edit1, Qt::Key_Equal, Qt::ControlModifier);
    QTest::keyClick(w.Edit1, Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_EQ(w.PageZoom->Percent(), 125);
    EXPECT_EQ(w.EmbeddedWB1->ZoomPercent(), 125);
    // Ctrl+N is still swallowed in the view and does nothing to the zoom.
    w.EmbeddedWB1->setFocus();
    QTest::keyClick(w.EmbeddedWB1, Qt::Key_N, Qt::ControlModifier);
    QTest::keyClick(w.EmbeddedWB1, Qt::Key_Equal, Qt::ControlModifier);
    EXPECT_EQ(w.PageZoom->Percent(), 150);
    EXPECT_TRUE(dialogs.errors.empty());
  }
  EXPECT_EQ(QSettings(services.settingsFile, QSettings::IniFormat).value("view/zoom").toInt(), 150);
  Tflexora again(services);
  EXPECT_EQ(again.EmbeddedWB1->ZoomPercent(), 150);
}

QString Accessible(QWidget* w, QAccessible::Text text) {
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
  return a != nullptr ? a->text(text) : QStringLiteral("(none)");
}

TEST_F(ComfortTest, EveryControlHasAnAccessibleNameFromTheWindowsOwnTexts) {
  Tflexora w(services);
  const struct {
    QWidget* control;
    const char* name;
    const char* description;
  } cases[] = {
      {w.ToolButton1, "朗读单词", "英语单词"},
      {w.ToolButton2, "复制整个词条", "英语单词"},
      {w.Edit1, "请输入英语或汉字", "检索结果"},
      {w.DBGridEh1, "检索结果", ""},
      {w.EmbeddedWB1, "英语单词", ""},
      {w.eso, "请输入英语或汉语", "快速检索"},
      {w.Button1, "查找", "快速检索"},
      {w.r1, "词首", "检索方式"},
      {w.r4, "精确", "检索方式"},
      {w.Label3, "关于青禾词典", ""},
      {w.Label5, "使用说明", "快速检索"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Accessible(c.control, QAccessible::Name), QString::fromUtf8(c.name)) << c.name;
    EXPECT_EQ(Accessible(c.control, QAccessible::Description), QString::fromUtf8(c.description))
        << c.name;
  }
  // The current-word label says what it shows now.
  EXPECT_EQ(Accessible(w.Label2, QAccessible::Name), w.Label2->text());
  EXPECT_EQ(QAccessible::queryAccessibleInterface(w.ToolButton1)->role(), QAccessible::Button);

  // Whatever the window holds: every control a user can reach has a name.
  for (QWidget* c : w.findChildren<QWidget*>()) {
    const bool reachable = (c->focusPolicy() & Qt::TabFocus) != 0 ||
                           qobject_cast<QAbstractButton*>(c) != nullptr ||
                           c->cursor().shape() == Qt::PointingHandCursor;
    if (!reachable || !c->isVisibleTo(&w) || c->parentWidget()->inherits("QAbstractScrollArea")) {
      continue;
    }
    EXPECT_FALSE(Accessible(c, QAccessible::Name).isEmpty()) << c->metaObject()->className();
  }
}

// Controls added after the layout are named when the window names its controls again.
TEST_F(ComfortTest, ControlsAddedLaterAreNamedAndGivenNamesAreKept) {
  Tflexora w(services);
  auto* star = new QToolButton(w.GroupBox2);
  star->setToolTip(QStringLiteral("加入生词本"));
  w.ToolButton2->setAccessibleName(QStringLiteral("复制"));
  ui::NameControls(w);
  EXPECT_EQ(Accessible(star, QAccessible::Name), QStringLiteral("加入生词本"));
  EXPECT_EQ(Accessible(w.ToolButton2, QAccessible::Name), QStringLiteral("复制"));
}

}  // namespace
