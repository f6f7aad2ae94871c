// The look-up at the pointer on a key of the program's own (X11): the keys read from the
// settings, and the menu item with a grab that answers as the X server would.

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QSettings>
#include <QTest>
#include <QToolButton>

#include "app/SelectionPopup.h"
#include "desktop/X11Key.h"
#include "tests/app/AppFixture.h"
#include "ui/EmbeddedWB.h"

namespace {

TEST(KeyChordTest, QtsKeyTextIsReadIntoTheServersModifiersAndKeysym) {
  const struct {
    const char* text;
    bool read;
    std::uint16_t modifiers;  // Shift 1, Control 4, Mod1 8, Mod4 64
    std::uint32_t keysym;
  } cases[] = {
      {"Ctrl+Alt+E", true, 4 | 8, 'e'},
      {"ctrl+shift+k", true, 4 | 1, 'k'},
      {"Meta+F1", true, 64, 0xffbe},
      {"Alt+F12", true, 8, 0xffc9},
      {" Ctrl + 7 ", true, 4, '7'},
      {"E", false, 0, 0},        // a key alone: taken from everyone's typing
      {"Shift+E", false, 0, 0},  // so with Shift only
      {"Ctrl+Alt+", false, 0, 0},
      {"Ctrl+Alt+F13", false, 0, 0},
      {"Ctrl+Alt+Enter", false, 0, 0},
      {"Hyper+E", false, 0, 0},
      {"Ctrl+Alt+啊", false, 0, 0},
      {"", false, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<ui::TKeyChord> chord = ui::ParseKeyChord(QString::fromUtf8(c.text));
    ASSERT_EQ(chord.has_value(), c.read);
    if (!chord) continue;
    EXPECT_EQ(chord->modifiers, c.modifiers);
    EXPECT_EQ(chord->keysym, c.keysym);
  }
}

// The X server as a script: which keys another program holds.
class FakeGrab : public ui::IKeyGrab {
 public:
  QString held;       // held by another program
  QString grabbed;    // held by us
  QStringList asked;  // every key asked for
  TGrab Grab(const QString& key) override {
    asked << key;
    if (!ui::ParseKeyChord(key)) return TGrab::Invalid;
    if (key == held) return TGrab::Held;
    grabbed = key;
    return TGrab::Grabbed;
  }
  void Release() override { grabbed.clear(); }
};

class PointerKeyTest : public apptest::AppTest {
 protected:
  void SetUp() override {
    WriteMarker();
    WriteStores();
    services.settingsFile = QString::fromStdString((dir_.path() / "settings.ini").string());
    services.pointerKey = &grab;
  }
  static QAction* Item(const Tflexora& w) {
    return w.findChild<QAction*>(QStringLiteral("PointerKeyAction"));
  }
  QVariant Setting(const char* name) const {
    return QSettings(services.settingsFile, QSettings::IniFormat).value(QLatin1String(name));
  }
  FakeGrab grab;
};

TEST_F(PointerKeyTest, OffUntilChosenThenTheKeyLooksUpThePointerAndIsKeptForTheNextRun) {
  {
    Tflexora w(services);
    QAction* item = Item(w);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(w.ToolButton6->menu()->actions(), QList<QAction*>{item});
    EXPECT_EQ(item->text(), QStringLiteral("用快捷键查指针下的词（Ctrl+Alt+E）"));
    EXPECT_FALSE(item->isChecked());
    EXPECT_TRUE(grab.asked.isEmpty());
    item->trigger();
    EXPECT_TRUE(item->isChecked());
    EXPECT_EQ(grab.grabbed, QStringLiteral("Ctrl+Alt+E"));
    EXPECT_TRUE(Setting("PointerKey/Enabled").toBool());
    EXPECT_EQ(Setting("PointerKey/Key").toString(), QStringLiteral("Ctrl+Alt+E"));
    // The key: the popup answers for what is under the pointer, the toggle off. With no
    // display to read, what only the look-up at the pointer says.
    ASSERT_FALSE(w.ToolButton6->isChecked());
    ASSERT_TRUE(grab.pressed);
    const QByteArray display = qgetenv("DISPLAY");
    const QByteArray wayland = qgetenv("WAYLAND_DISPLAY");
    qunsetenv("DISPLAY");
    qunsetenv("WAYLAND_DISPLAY");
    grab.pressed();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
          return w.Popup() && w.Popup()->isVisible() &&
                 w.Popup()->View->toPlainText() != QStringLiteral("正在识别…");
        },
        10000));
    if (!display.isEmpty()) qputenv("DISPLAY", display);
    if (!wayland.isEmpty()) qputenv("WAYLAND_DISPLAY", wayland);
    ASSERT_NE(w.Popup(), nullptr);
    EXPECT_EQ(w.Popup()->View->toPlainText(),
              QStringLiteral("读不到指针的位置：取词只在 X11 下可用"));
  }
  // The window gone, the key is let go; the next run takes up the key the learner wrote.
  EXPECT_TRUE(grab.grabbed.isEmpty());
  QSettings(services.settingsFile, QSettings::IniFormat)
      .setValue(QStringLiteral("PointerKey/Key"), QStringLiteral("Meta+F2"));
  Tflexora w(services);
  EXPECT_TRUE(Item(w)->isChecked());
  EXPECT_EQ(grab.grabbed, QStringLiteral("Meta+F2"));
  EXPECT_EQ(Item(w)->text(), QStringLiteral("用快捷键查指针下的词（Meta+F2）"));
  Item(w)->trigger();
  EXPECT_FALSE(Item(w)->isChecked());
  EXPECT_TRUE(grab.grabbed.isEmpty());
  EXPECT_FALSE(Setting("PointerKey/Enabled").toBool());
  EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(PointerKeyTest, AKeyAnotherProgramHoldsOrThatCannotBeReadIsRefusedPolitely) {
  const struct {
    const char* key;
    const char* said;
  } cases[] = {{"Ctrl+Alt+E", "已经被别的程序占用了"}, {"Ctrl+Enter", "用不了"}};
  grab.held = QStringLiteral("Ctrl+Alt+E");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    dialogs.shown.clear();
    QSettings(services.settingsFile, QSettings::IniFormat)
        .setValue(QStringLiteral("PointerKey/Key"), QString::fromUtf8(c.key));
    Tflexora w(services);
    Item(w)->trigger();
    EXPECT_FALSE(Item(w)->isChecked());
    EXPECT_TRUE(grab.grabbed.isEmpty());
    EXPECT_FALSE(Setting("PointerKey/Enabled").toBool());
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].type, ui::DialogType::Warning);
    EXPECT_NE(dialogs.shown[0].text.find(ui::Gbk(c.said)), std::string::npos);
    EXPECT_NE(dialogs.shown[0].text.find(c.key), std::string::npos);
  }
  // Held at the start of a run: the item stays off without a box, the setting as it was.
  QSettings(services.settingsFile, QSettings::IniFormat)
      .setValue(QStringLiteral("PointerKey/Key"), QStringLiteral("Ctrl+Alt+E"));
  QSettings(services.settingsFile, QSettings::IniFormat)
      .setValue(QStringLiteral("PointerKey/Enabled"), true);
  dialogs.shown.clear();
  Tflexora w(services);
  EXPECT_FALSE(Item(w)->isChecked());
  EXPECT_TRUE(dialogs.shown.empty());
  EXPECT_TRUE(Setting("PointerKey/Enabled").toBool());
}

}  // namespace
