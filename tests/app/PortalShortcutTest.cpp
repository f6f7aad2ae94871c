// The look-up key bound through the desktop's global shortcuts portal: a portal of the test's
// own on a private session bus answers as the desktop's would (granted, cancelled by the user,
// failed), and presses the key.

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QMenu>
#include <QSettings>
#include <QTest>
#include <QToolButton>
#include <deque>
#include <memory>
#include <set>

#include "app/SelectionPopup.h"
#include "desktop/PortalShortcut.h"
#include "desktop/SelectionWatch.h"
#include "tests/app/AppFixture.h"
#include "tests/app/PrivateBus.h"

namespace {

using ui::TPortalShortcutSpec;

const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kShortcuts = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
constexpr int kWaitMs = 10000;

// The desktop's portal as a script: what it offers, how the user answers its dialog, the keys it
// keeps from one session to the next.
class FakePortal : public QDBusVirtualObject {
 public:
  bool offers = true;
  std::deque<unsigned> answers;  // the dialog's Response codes in turn; granted when none
  bool binds = true;             // false: answers "done" and binds nothing
  QString unbound;               // an id it never binds
  int prompts = 0;               // how often the desktop asked the user
  std::set<QString> kept;        // the ids the desktop holds bound
  QList<TPortalShortcutSpec> offeredAtCreation;  // the keys CreateSession was given
  QString trigger = QStringLiteral("Ctrl+Alt+D");
  QStringList calls;                 // the methods called, in order
  QList<TPortalShortcutSpec> asked;  // what the last BindShortcuts asked for
  QString session;                   // the last session made and not closed

  explicit FakePortal(QDBusConnection bus) : bus_(std::move(bus)) {
    bus_.registerVirtualObject(kPortalPath, this, QDBusConnection::SubPath);
    bus_.interface()->registerService(QStringLiteral("org.freedesktop.portal.Desktop"));
  }

  QString introspect(const QString&) const override { return {}; }

  bool handleMessage(const QDBusMessage& call, const QDBusConnection&) override {
    const QVariantList a = call.arguments();
    if (call.interface() == QStringLiteral("org.freedesktop.DBus.Properties")) {
      if (offers && a.value(0).toString() == kShortcuts) {
        bus_.send(call.createReply(QVariant::fromValue(QDBusVariant(2u))));
      } else {
        bus_.send(
            call.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownProperty"),
                                  QStringLiteral("no such interface")));
      }
      return true;
    }
    if (call.interface() == QStringLiteral("org.freedesktop.portal.Session")) {
      calls << call.member();
      if (call.path() == session) session.clear();
      bus_.send(call.createReply());
      return true;
    }
    if (call.interface() != kShortcuts || !offers) return false;
    calls << call.member();
    const QVariantMap options = qdbus_cast<QVariantMap>(a.last().value<QDBusArgument>());
    QString sender = call.service().mid(1).replace(QLatin1Char('.'), QLatin1Char('_'));
    const QString request = apptest::RequestPathOf(call, options);
    bus_.send(call.createReply(QVariant::fromValue(QDBusObjectPath(request))));
    if (call.member() == QStringLiteral("CreateSession")) {
      session = kPortalPath + QStringLiteral("/session/") + sender + QLatin1Char('/') +
                options.value(QStringLiteral("session_handle_token")).toString();
      offeredAtCreation = ui::PortalShortcutsOf(options.value(QStringLiteral("shortcuts")));
      Respond(request, 0, {{QStringLiteral("session_handle"), session}});
    } else if (call.member() == QStringLiteral("BindShortcuts")) {
      asked = ui::PortalShortcutsOf(a.value(1));
      parent = a.value(2).toString();
      bool known = true;
      for (const TPortalShortcutSpec& spec : asked) known = known && kept.count(spec.id) > 0;
      // A key bound before is answered at once; a new one goes through the dialog.
      unsigned answer = 0;
      if (!known) {
        ++prompts;
        if (!answers.empty()) answer = answers.front();
        if (!answers.empty()) answers.pop_front();
      }
      if (answer == 0 && binds) {
        for (const TPortalShortcutSpec& spec : asked) {
          if (spec.id != unbound) kept.insert(spec.id);
        }
      }
      if (answer == 0) {
        Respond(request, 0, {{QStringLiteral("shortcuts"), QVariant::fromValue(Kept())}});
      } else {
        Respond(request, answer, {});
      }
    }
    return true;
  }

  // The user presses the key bound as id.
  void Press(const QString& id, const QString& inSession) {
    QDBusMessage signal =
        QDBusMessage::createSignal(kPortalPath, kShortcuts, QStringLiteral("Activated"));
    signal << QVariant::fromValue(QDBusObjectPath(inSession)) << id << quint64(1) << QVariantMap();
    bus_.send(signal);
  }

  QString parent;

 private:
  QList<TPortalShortcutSpec> Kept() const {
    QList<TPortalShortcutSpec> list;
    for (const QString& id : kept) {
      list.append({id,
                   {{QStringLiteral("description"), QStringLiteral("whatever")},
                    {QStringLiteral("trigger_description"), trigger}}});
    }
    return list;
  }
  void Respond(const QString& request, unsigned code, const QVariantMap& results) {
    apptest::Respond(bus_, request, code, results);
  }

  QDBusConnection bus_;
};

class FakeSelection : public ui::TSelectionWatch {
 public:
  QString text;
  int reads = 0;
  void Read(std::function<void(const QString&)> done) override {
    ++reads;
    done(text);
  }
};

class PortalShortcutTest : public apptest::AppTest {
 protected:
  void SetUp() override {
    if (!bus_.Start(kWaitMs)) GTEST_SKIP() << "no dbus-daemon to start";
    portalBus_ = std::make_unique<QDBusConnection>(bus_.Connect(QStringLiteral("portal")));
    programBus_ = std::make_unique<QDBusConnection>(bus_.Connect(QStringLiteral("program")));
    ASSERT_TRUE(portalBus_->isConnected() && programBus_->isConnected());
    portal = std::make_unique<FakePortal>(*portalBus_);
    key = MakeKey();
    WriteMarker();
    WriteStores();
    services.settingsFile = QString::fromStdString((dir_.path() / "settings.ini").string());
    services.selection = &selection;
    services.shortcut = key.get();
    selection.text = QStringLiteral("bear");
  }
  void TearDown() override {
    key.reset();
    portal.reset();
    bus_.Stop();
  }

  std::unique_ptr<ui::TPortalShortcut> MakeKey() {
    return std::make_unique<ui::TPortalShortcut>(
        ui::TPortalShortcut::TKey{QStringLiteral("lookup-selection"),
                                  QStringLiteral("查询选中的文字"), QStringLiteral("CTRL+ALT+d")},
        *programBus_);
  }
  // The selection's key and the pointer's, bound in one session as the program binds them.
  std::unique_ptr<ui::TPortalShortcut> MakeKeys() {
    return std::make_unique<ui::TPortalShortcut>(
        QList<ui::TPortalShortcut::TKey>{
            {QStringLiteral("lookup-selection"), QStringLiteral("查询选中的文字"),
             QStringLiteral("CTRL+ALT+d")},
            {QStringLiteral("lookup-at-pointer"), QStringLiteral("查询指针下的词"),
             QStringLiteral("CTRL+ALT+f")}},
        *programBus_);
  }
  // A round trip to the portal: whatever it sent before has been handled when this returns.
  void Sync() {
    bool answered = false;
    key->Probe([&](bool) { answered = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered; }, kWaitMs));
  }
  static bool Offered(const Tflexora& w) {
    return QTest::qWaitFor([&] { return w.ShortcutAction != nullptr; }, kWaitMs);
  }
  static bool Settled(const Tflexora& w) {
    return QTest::qWaitFor([&] { return w.ShortcutAction->isEnabled(); }, kWaitMs);
  }
  bool SettingOn() const {
    return QSettings(services.settingsFile, QSettings::IniFormat)
        .value(QStringLiteral("SelectionPopup/GlobalShortcut"), false)
        .toBool();
  }
  static bool PopupShows(const Tflexora& w, const QString& title) {
    return w.Popup() != nullptr && w.Popup()->isVisible() && w.Popup()->windowTitle() == title;
  }

  FakeSelection selection;
  std::unique_ptr<FakePortal> portal;
  std::unique_ptr<ui::TPortalShortcut> key;

 private:
  apptest::TPrivateBus bus_;
  std::unique_ptr<QDBusConnection> portalBus_, programBus_;
};

TEST_F(PortalShortcutTest, OfferedOnlyWhereThePortalHasTheInterface) {
  portal->offers = false;
  {
    Tflexora w(services);
    bool answered = false, offered = true;
    key->Probe([&](bool yes) { answered = true, offered = yes; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered; }, kWaitMs));
    EXPECT_FALSE(offered);
    EXPECT_EQ(w.ShortcutAction, nullptr);
    EXPECT_EQ(w.ToolButton6->menu(), nullptr);
  }
  portal->offers = true;
  Tflexora w(services);
  ASSERT_TRUE(Offered(w));
  EXPECT_EQ(w.ToolButton6->menu()->actions(), QList<QAction*>{w.ShortcutAction});
  EXPECT_EQ(w.ShortcutAction->text(), QStringLiteral("用快捷键查选中的词"));
  EXPECT_FALSE(w.ShortcutAction->isChecked());
  // Nothing is asked of the desktop until the user chooses it.
  EXPECT_TRUE(portal->calls.isEmpty());
  // The right button opens the menu too.
  emit w.ToolButton6->customContextMenuRequested(QPoint(4, 4));
  EXPECT_TRUE(w.ToolButton6->menu()->isVisible());
  w.ToolButton6->menu()->hide();
  // The button still switches the popup with a click.
  w.ToolButton6->click();
  EXPECT_TRUE(w.ToolButton6->isChecked());
  EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(PortalShortcutTest, GrantedTheKeyLooksUpTheSelectionInThePopupAndIsKeptForTheNextRun) {
  {
    Tflexora w(services);
    ASSERT_TRUE(Offered(w));
    w.ShortcutAction->trigger();
    ASSERT_TRUE(Settled(w));
    EXPECT_TRUE(w.ShortcutAction->isChecked());
    EXPECT_TRUE(SettingOn());
    EXPECT_EQ(portal->calls, (QStringList{"CreateSession", "BindShortcuts"}));
    EXPECT_EQ(portal->prompts, 1);
    EXPECT_TRUE(portal->session.endsWith(QStringLiteral("/qinghe_dict")));
    ASSERT_EQ(portal->asked.size(), 1);
    EXPECT_EQ(portal->asked[0].id, QStringLiteral("lookup-selection"));
    EXPECT_EQ(portal->asked[0].properties.value("description").toString(),
              QStringLiteral("查询选中的文字"));
    EXPECT_EQ(portal->asked[0].properties.value("preferred_trigger").toString(),
              QStringLiteral("CTRL+ALT+d"));
    // The same keys at the session's start, where Plasma 5.27 takes them.
    ASSERT_EQ(portal->offeredAtCreation.size(), 1);
    EXPECT_EQ(portal->offeredAtCreation[0].id, portal->asked[0].id);
    EXPECT_EQ(portal->offeredAtCreation[0].properties, portal->asked[0].properties);
    // The user is told which key the desktop bound.
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].type, ui::DialogType::Information);
    EXPECT_NE(dialogs.shown[0].text.find("Ctrl+Alt+D"), std::string::npos);

    // Another key, or ours in a session not ours, is none of this window's business.
    portal->Press(QStringLiteral("other"), portal->session);
    portal->Press(QStringLiteral("lookup-selection"), kPortalPath + "/session/x/y");
    // The key: the selection of now in the popup, with the toggle off, as --lookup-selection.
    ASSERT_FALSE(w.ToolButton6->isChecked());
    portal->Press(QStringLiteral("lookup-selection"), portal->session);
    EXPECT_TRUE(QTest::qWaitFor([&] { return PopupShows(w, QStringLiteral("bear")); }, kWaitMs));
    EXPECT_EQ(selection.reads, 1);  // the presses before came in order and did nothing
  }
  // The next run takes the key up, and the desktop does not ask again; the last run's session
  // ended with it.
  key = MakeKey();
  services.shortcut = key.get();
  EXPECT_TRUE(QTest::qWaitFor([&] { return portal->session.isEmpty(); }, kWaitMs));
  portal->calls.clear();
  dialogs.shown.clear();
  Tflexora w(services);
  ASSERT_TRUE(Offered(w));
  ASSERT_TRUE(QTest::qWaitFor([&] { return w.ShortcutAction->isChecked(); }, kWaitMs));
  EXPECT_EQ(portal->calls, (QStringList{"CreateSession", "BindShortcuts"}));
  EXPECT_EQ(portal->prompts, 1);
  EXPECT_TRUE(dialogs.shown.empty());
  selection.text = QStringLiteral("cat");
  portal->Press(QStringLiteral("lookup-selection"), portal->session);
  EXPECT_TRUE(QTest::qWaitFor([&] { return PopupShows(w, QStringLiteral("cat")); }, kWaitMs));

  // Off: the session goes, the key reaches nothing, the setting is off.
  w.Popup()->hide();
  const QString session = portal->session;
  w.ShortcutAction->trigger();
  EXPECT_FALSE(w.ShortcutAction->isChecked());
  EXPECT_FALSE(SettingOn());
  EXPECT_TRUE(QTest::qWaitFor([&] { return portal->session.isEmpty(); }, kWaitMs));
  const int reads = selection.reads;
  portal->Press(QStringLiteral("lookup-selection"), session);
  Sync();
  EXPECT_EQ(selection.reads, reads);
  EXPECT_FALSE(w.Popup()->isVisible());
  EXPECT_TRUE(dialogs.errors.empty());
}

TEST_F(PortalShortcutTest, ADeclinedOrFailedBindingIsReportedAndTheSettingStaysOff) {
  struct Case {
    unsigned response;
    bool binds;
    const char* said;
  } cases[] = {{1, true, "桌面的对话框被取消了"},
               {2, true, "桌面没有绑定这个键"},
               {0, false, "桌面没有绑定这个键"}};  // "done", and nothing bound
  for (const Case& c : cases) {
    SCOPED_TRACE(c.said);
    dialogs.shown.clear();
    portal->answers = {c.response};
    portal->binds = c.binds;
    Tflexora w(services);
    ASSERT_TRUE(Offered(w));
    w.ShortcutAction->trigger();
    ASSERT_TRUE(Settled(w));
    EXPECT_FALSE(w.ShortcutAction->isChecked());
    EXPECT_FALSE(SettingOn());
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].type, ui::DialogType::Warning);
    EXPECT_NE(dialogs.shown[0].text.find(ui::Gbk(c.said)), std::string::npos);
    // Nothing listens to a key the desktop did not bind.
    EXPECT_TRUE(QTest::qWaitFor([&] { return portal->session.isEmpty(); }, kWaitMs));
  }
  // Asked again, the desktop's dialog comes again, and this time the user agrees.
  dialogs.shown.clear();
  portal->binds = true;
  Tflexora w(services);
  ASSERT_TRUE(Offered(w));
  w.ShortcutAction->trigger();
  ASSERT_TRUE(Settled(w));
  EXPECT_TRUE(w.ShortcutAction->isChecked());
  EXPECT_TRUE(SettingOn());
}

TEST_F(PortalShortcutTest, AKeyTheDesktopNoLongerHoldsIsAskedForAgainAtStartAndADeclineTurnsItOff) {
  QSettings(services.settingsFile, QSettings::IniFormat)
      .setValue(QStringLiteral("SelectionPopup/GlobalShortcut"), true);
  portal->answers = {1};
  Tflexora w(services);
  ASSERT_TRUE(Offered(w));
  ASSERT_TRUE(QTest::qWaitFor([&] { return portal->calls.size() == 2; }, kWaitMs));
  ASSERT_TRUE(Settled(w));
  EXPECT_EQ(portal->calls, (QStringList{"CreateSession", "BindShortcuts"}));
  EXPECT_FALSE(w.ShortcutAction->isChecked());
  EXPECT_FALSE(SettingOn());
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].type, ui::DialogType::Warning);
}

TEST_F(PortalShortcutTest, ThePointersKeyIsBoundInTheSameSessionAndLooksUpTheWordUnderThePointer) {
  const struct {
    const char* unbound;  // the id the desktop refuses
    bool pointerSaid;     // the learner is told the pointer's key
  } cases[] = {{"", true}, {"lookup-at-pointer", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.unbound);
    key.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return portal->session.isEmpty(); }, kWaitMs));
    portal->kept.clear();
    QSettings(services.settingsFile, QSettings::IniFormat)
        .setValue(QStringLiteral("SelectionPopup/GlobalShortcut"), false);
    portal->unbound = QString::fromUtf8(c.unbound);
    dialogs.shown.clear();
    selection.reads = 0;
    key = MakeKeys();
    services.shortcut = key.get();
    Tflexora w(services);
    ASSERT_TRUE(Offered(w));
    w.ShortcutAction->trigger();
    ASSERT_TRUE(Settled(w));
    // The selection's key decides: bound, the item is on.
    EXPECT_TRUE(w.ShortcutAction->isChecked());
    ASSERT_EQ(portal->asked.size(), 2);
    EXPECT_EQ(portal->asked[1].id, QStringLiteral("lookup-at-pointer"));
    EXPECT_EQ(portal->asked[1].properties.value("description").toString(),
              QStringLiteral("查询指针下的词"));
    EXPECT_EQ(portal->asked[1].properties.value("preferred_trigger").toString(),
              QStringLiteral("CTRL+ALT+f"));
    EXPECT_EQ(portal->offeredAtCreation.size(), 2);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].type, ui::DialogType::Information);
    EXPECT_EQ(dialogs.shown[0].text.find(ui::Gbk("查的是指针下的词")) != std::string::npos,
              c.pointerSaid);

    // The pointer's key: the popup answers for the word under the pointer (here, with no X
    // server, that it cannot see the pointer), and the selection is not read.
    portal->Press(QStringLiteral("lookup-at-pointer"), portal->session);
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.Popup() && w.Popup()->isVisible(); }, kWaitMs));
    EXPECT_EQ(selection.reads, 0);
    portal->Press(QStringLiteral("lookup-selection"), portal->session);
    EXPECT_TRUE(QTest::qWaitFor([&] { return PopupShows(w, QStringLiteral("bear")); }, kWaitMs));
    EXPECT_EQ(selection.reads, 1);
    EXPECT_TRUE(dialogs.errors.empty());
  }
}

TEST_F(PortalShortcutTest, WithoutABusNothingIsOfferedAndBindingFails) {
  ui::TPortalShortcut none({QStringLiteral("lookup-selection"), {}, {}},
                           QDBusConnection(QStringLiteral("no such connection")));
  bool offered = true;
  none.Probe([&](bool yes) { offered = yes; });
  EXPECT_FALSE(offered);
  ui::TGlobalShortcut::TBinding answer;
  answer.answer = ui::TGlobalShortcut::TBinding::TAnswer::Bound;
  none.Bind(nullptr, [&](const ui::TGlobalShortcut::TBinding& b) { answer = b; });
  EXPECT_EQ(answer.answer, ui::TGlobalShortcut::TBinding::TAnswer::Failed);
}

}  // namespace
