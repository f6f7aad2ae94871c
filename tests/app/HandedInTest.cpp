#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include "app/CommandLine.h"
#include "desktop/SessionBus.h"
#include "tests/app/AppFixture.h"
#include "ui/Controls.h"
#include "ui/DataGrid.h"

namespace {

using Action = app::TCommandLine::TAction;

TEST(CommandLineTest, ArgumentsTable) {
  const struct {
    QStringList args;
    Action action;
    QString text;
    bool selection;
  } cases[] = {
      {{}, Action::Start, "", false},
      {{"apple"}, Action::Start, "apple", false},
      {{"ice", "cream"}, Action::Start, "ice cream", false},
      {{"  a ", "b"}, Action::Start, "  a  b", false},  // joined as given; the search trims
      {{"银行"}, Action::Start, "银行", false},
      {{"--selection"}, Action::Start, "", true},
      {{"--help"}, Action::Help, "", false},
      {{"-h"}, Action::Help, "", false},
      {{"--version"}, Action::Version, "", false},
      {{"--version", "--help"}, Action::Version, "", false},
      {{"apple", "--help"}, Action::Help, "apple", false},
      {{"--", "-ing"}, Action::Start, "-ing", false},
      {{"--", "--help"}, Action::Start, "--help", false},
      {{"-"}, Action::Start, "-", false},
      {{"--selections"}, Action::Misuse, "", false},
      {{"-x", "apple"}, Action::Misuse, "", false},
      {{"--help", "--bogus"}, Action::Misuse, "", false},
      {{"-platform", "xcb"}, Action::Misuse, "", false},
      // A restart by the session manager.
      {{"-session", "10abc", "-name", "青禾英语词典"}, Action::Start, "", false},
      {{"--", "-session", "x"}, Action::Start, "-session x", false},
      {{"-session"}, Action::Misuse, "", false},
      {{"--selection", "apple"}, Action::Misuse, "", true},
      {{"--lookup-selection", "apple"}, Action::Misuse, "", false},
      {{"--lookup-selection", "--selection"}, Action::Misuse, "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.join(QLatin1Char('|')).toStdString());
    const app::TCommandLine line = app::ParseCommandLine(c.args);
    EXPECT_EQ(line.action, c.action);
    if (c.action == Action::Start || c.action == Action::Help) {
      EXPECT_EQ(line.text, c.text);
    }
    if (c.action == Action::Start) {
      EXPECT_EQ(line.selection, c.selection);
      EXPECT_FALSE(line.lookupSelection);
    }
  }
  const app::TCommandLine popup = app::ParseCommandLine({"--lookup-selection"});
  EXPECT_EQ(popup.action, Action::Start);
  EXPECT_TRUE(popup.lookupSelection);
  EXPECT_FALSE(popup.selection);
  EXPECT_TRUE(popup.text.isEmpty());

  // The pointer and a picture: each a look-up of its own, never beside another text.
  const struct {
    QStringList args;
    Action action;
    bool pointer;
    QString picture;
  } pointed[] = {
      {{"--lookup-at-pointer"}, Action::Start, true, ""},
      {{"--lookup-in-picture", "shot.png"}, Action::Start, false, "shot.png"},
      {{"--lookup-in-picture", "-"}, Action::Start, false, "-"},
      {{"--lookup-in-picture"}, Action::Misuse, false, ""},
      {{"--lookup-at-pointer", "apple"}, Action::Misuse, false, ""},
      {{"--lookup-at-pointer", "--lookup-selection"}, Action::Misuse, false, ""},
      {{"--lookup-in-picture", "a.png", "--lookup-in-picture", "b.png"}, Action::Misuse, false, ""},
      {{"--lookup-in-picture", "a.png", "word"}, Action::Misuse, false, ""},
  };
  for (const auto& c : pointed) {
    SCOPED_TRACE(c.args.join(QLatin1Char('|')).toStdString());
    const app::TCommandLine line = app::ParseCommandLine(c.args);
    EXPECT_EQ(line.action, c.action);
    if (c.action != Action::Start) continue;
    EXPECT_EQ(line.lookupAtPointer, c.pointer);
    EXPECT_EQ(line.picture, c.picture);
    EXPECT_TRUE(line.text.isEmpty());
  }
  // A picture the running program fetches: named by its bus action, alone on the line.
  const struct {
    QStringList args;
    Action action;
    QString pictureOf;
  } fetched[] = {
      {{"--lookup-clipboard-picture"}, Action::Start, "lookup-clipboard-picture"},
      {{"--lookup-screenshot"}, Action::Start, "lookup-screenshot"},
      {{"--lookup-screenshot", "--lookup-clipboard-picture"}, Action::Misuse, ""},
      {{"--lookup-clipboard-picture", "apple"}, Action::Misuse, ""},
      {{"--lookup-clipboard-picture", "--lookup-at-pointer"}, Action::Misuse, ""},
      {{"--lookup-clipboard-picture", "--lookup-in-picture", "a.png"}, Action::Misuse, ""},
  };
  for (const auto& c : fetched) {
    SCOPED_TRACE(c.args.join(QLatin1Char('|')).toStdString());
    const app::TCommandLine line = app::ParseCommandLine(c.args);
    EXPECT_EQ(line.action, c.action);
    if (c.action == Action::Start) {
      EXPECT_EQ(line.pictureOf, c.pictureOf);
    }
  }
}

TEST(CommandLineTest, UsageIsOneLineAndHelpAndVersionNameTheProgram) {
  EXPECT_EQ(app::UsageLine().count(QLatin1Char('\n')), 1);
  EXPECT_TRUE(app::UsageLine().endsWith(QLatin1Char('\n')));
  EXPECT_TRUE(app::HelpText().startsWith(app::UsageLine()));
  EXPECT_TRUE(app::HelpText().contains(QLatin1String("--selection")));
  EXPECT_TRUE(app::HelpText().contains(QLatin1String("--lookup-selection")));
  EXPECT_TRUE(app::HelpText().contains(QLatin1String("--lookup-at-pointer")));
  EXPECT_TRUE(app::HelpText().contains(QLatin1String("--lookup-in-picture FILE")));
  EXPECT_TRUE(app::HelpText().contains(QLatin1String("  --lookup-clipboard-picture")));
  EXPECT_TRUE(app::HelpText().contains(QLatin1String("  --lookup-screenshot")));
  EXPECT_TRUE(app::VersionText().startsWith(QLatin1String("qinghe-dict ")));
}

// The bus object's calls, made directly as the bus would make them.
struct Calls {
  int activations = 0;
  int selections = 0;
  QStringList looked;
  QByteArrayList tokens;       // XDG_ACTIVATION_TOKEN as each call found it
  QByteArrayList popupTokens;  // handed to each look-up of the selection
  int pointed = 0;
  QByteArrayList pictures;
  QStringList fetched;  // the pictures the program fetches itself, by action
  ui::TApplicationObject::THandlers Handlers() {
    return {[this] {
              ++activations;
              tokens << qgetenv("XDG_ACTIVATION_TOKEN");
            },
            [this](const QString& t) {
              looked << t;
              tokens << qgetenv("XDG_ACTIVATION_TOKEN");
            },
            [this](const QByteArray& token) {
              ++selections;
              tokens << qgetenv("XDG_ACTIVATION_TOKEN");
              popupTokens << token;
            },
            [this] { ++pointed; },
            [this](const QByteArray& picture) { pictures << picture; },
            [this](const QString& action) { fetched << action; }};
  }
};

TEST(ApplicationObjectTest, MethodsReachTheHandlers) {
  ui::TApplicationObject object;
  Calls calls;
  object.SetHandlers(calls.Handlers());
  object.Activate({});
  object.ActivateAction(QStringLiteral("lookup"), {QStringLiteral("bank")}, {});
  object.ActivateAction(QStringLiteral("activate"), {}, {});
  object.Open({QStringLiteral("qinghe-dict:ice%20cream"), QStringLiteral("学生")}, {});
  // Unknown actions and parameters of the wrong kind do nothing.
  object.ActivateAction(QStringLiteral("lookup"), {42}, {});
  object.ActivateAction(QStringLiteral("lookup"), {}, {});
  object.ActivateAction(QStringLiteral("quit"), {}, {});
  EXPECT_EQ(calls.activations, 2);
  EXPECT_EQ(calls.looked, (QStringList{"bank", "ice cream", "学生"}));
  object.ActivateAction(QStringLiteral("lookup-selection"), {}, {});
  object.ActivateAction(QStringLiteral("lookup-selection"), {QStringLiteral("x")}, {});
  EXPECT_EQ(calls.selections, 1);
  EXPECT_EQ(calls.activations, 2);
  // The pointer and a picture (its bytes, or a path read by the running program) raise nothing.
  QTemporaryDir folder;
  const QString path = folder.filePath(QStringLiteral("shot.png"));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("PNG bytes");
  file.close();
  object.ActivateAction(QStringLiteral("lookup-at-pointer"), {}, {});
  object.ActivateAction(QStringLiteral("lookup-at-pointer"), {QStringLiteral("x")}, {});
  object.ActivateAction(QStringLiteral("lookup-in-picture"), {QByteArray("bytes")}, {});
  object.ActivateAction(QStringLiteral("lookup-in-picture"), {path}, {});
  object.ActivateAction(QStringLiteral("lookup-in-picture"), {}, {});
  EXPECT_EQ(calls.pointed, 1);
  EXPECT_EQ(calls.pictures, (QByteArrayList{"bytes", "PNG bytes"}));
  EXPECT_EQ(calls.activations, 2);
  object.ActivateAction(QStringLiteral("lookup-clipboard-picture"), {}, {});
  object.ActivateAction(QStringLiteral("lookup-clipboard-picture"), {QStringLiteral("x")}, {});
  object.ActivateAction(QStringLiteral("lookup-screenshot"), {}, {});
  object.ActivateAction(QStringLiteral("lookup-screenshot"), {QStringLiteral("x")}, {});
  EXPECT_EQ(calls.fetched, (QStringList{"lookup-clipboard-picture", "lookup-screenshot"}));
  EXPECT_EQ(calls.activations, 2);
}

TEST(ApplicationObjectTest, TheCallersActivationTokenIsSetForTheWindowNotForThePopup) {
  qunsetenv("XDG_ACTIVATION_TOKEN");
  ui::TApplicationObject object;
  Calls calls;
  object.SetHandlers(calls.Handlers());
  const QVariantMap data{{QStringLiteral("activation-token"), QStringLiteral("t1")}};
  object.Activate(data);
  qunsetenv("XDG_ACTIVATION_TOKEN");  // Qt takes it as it activates the window
  object.ActivateAction(QStringLiteral("lookup"), {QStringLiteral("bank")},
                        {{QStringLiteral("activation-token"), QStringLiteral("t2")}});
  qunsetenv("XDG_ACTIVATION_TOKEN");
  object.ActivateAction(QStringLiteral("lookup-selection"), {}, data);
  object.Activate({});
  EXPECT_EQ(calls.tokens, (QByteArrayList{"t1", "t2", "", ""}));
  // Handed to the popup instead, for where it must take the focus to read the selection.
  EXPECT_EQ(calls.popupTokens, QByteArrayList{"t1"});

  // Kept with a call that waits for the window.
  ui::TApplicationObject early;
  early.ActivateAction(QStringLiteral("lookup"), {QStringLiteral("dog")}, data);
  Calls later;
  early.SetHandlers(later.Handlers());
  EXPECT_EQ(later.tokens, QByteArrayList{"t1"});
  qunsetenv("XDG_ACTIVATION_TOKEN");
}

TEST(ApplicationObjectTest, CallsBeforeTheWindowExistsWaitForIt) {
  ui::TApplicationObject object;
  object.ActivateAction(QStringLiteral("lookup"), {QStringLiteral("dog")}, {});
  object.Activate({});  // a later bare start keeps the text already handed in
  Calls calls;
  object.SetHandlers(calls.Handlers());
  EXPECT_EQ(calls.looked, QStringList{"dog"});
  EXPECT_EQ(calls.activations, 0);

  ui::TApplicationObject bare;
  bare.Activate({});
  Calls later;
  bare.SetHandlers(later.Handlers());
  EXPECT_EQ(later.activations, 1);
  EXPECT_TRUE(later.looked.isEmpty());

  // The selection asked for before the window exists is shown once it does, and raises nothing.
  ui::TApplicationObject key;
  key.ActivateAction(QStringLiteral("lookup-selection"), {}, {});
  Calls popup;
  key.SetHandlers(popup.Handlers());
  EXPECT_EQ(popup.selections, 1);
  EXPECT_EQ(popup.activations, 0);

  // So is the clipboard's picture.
  ui::TApplicationObject fetch;
  fetch.ActivateAction(QStringLiteral("lookup-clipboard-picture"), {}, {});
  Calls fetcher;
  fetch.SetHandlers(fetcher.Handlers());
  EXPECT_EQ(fetcher.fetched, QStringList{"lookup-clipboard-picture"});
  EXPECT_EQ(fetcher.activations, 0);
}

// The environment variables a test changes, put back as they were.
class SavedVariable {
 public:
  explicit SavedVariable(const char* name)
      : name_(name), set_(qEnvironmentVariableIsSet(name)), value_(qgetenv(name)) {}
  ~SavedVariable() {
    if (set_) {
      qputenv(name_, value_);
    } else {
      qunsetenv(name_);
    }
  }

 private:
  const char* name_;
  bool set_;
  QByteArray value_;
};

TEST(SessionBusTest, WithoutABusToBeFoundNoneIsStarted) {
  const SavedVariable address("DBUS_SESSION_BUS_ADDRESS");
  const SavedVariable runtime("XDG_RUNTIME_DIR");
  QTemporaryDir run;
  ASSERT_TRUE(run.isValid());
  qputenv("XDG_RUNTIME_DIR", QFile::encodeName(run.path()));

  // No address, no bus socket: an address that keeps libdbus from autolaunching one, and the
  // program runs on its own without asking a bus anything.
  qunsetenv("DBUS_SESSION_BUS_ADDRESS");
  ui::KeepFromStartingABus();
  EXPECT_EQ(qgetenv("DBUS_SESSION_BUS_ADDRESS"), QByteArray("disabled:"));
  ui::TApplicationObject object;
  EXPECT_EQ(ui::ClaimSessionName(object), ui::TBusClaim::NoBus);
  EXPECT_FALSE(ui::HandToRunning(QStringLiteral("bank"), 1000));
  ui::KeepFromStartingABus();
  EXPECT_EQ(qgetenv("DBUS_SESSION_BUS_ADDRESS"), QByteArray("disabled:"));

  // The user's bus socket, or an address of the session's own, is left to libdbus.
  QFile socket(QDir(run.path()).filePath(QStringLiteral("bus")));
  ASSERT_TRUE(socket.open(QIODevice::WriteOnly));
  socket.close();
  qunsetenv("DBUS_SESSION_BUS_ADDRESS");
  ui::KeepFromStartingABus();
  EXPECT_FALSE(qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"));
  socket.remove();
  qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nowhere/bus");
  ui::KeepFromStartingABus();
  EXPECT_EQ(qgetenv("DBUS_SESSION_BUS_ADDRESS"), QByteArray("unix:path=/nowhere/bus"));
}

class HandedInTest : public apptest::AppTest {
 protected:
  void SetUp() override {
    WriteMarker();
    WriteStores();
  }
};

TEST_F(HandedInTest, LooksUpAsIfTypedIntoTheSearchBox) {
  Tflexora w(services);
  w.LookUpHandedIn(QStringLiteral("bear"));
  EXPECT_EQ(w.Edit1->text(), QStringLiteral("bear"));
  EXPECT_EQ(LookupState.SearchTerm, "bear");
  EXPECT_EQ(LookupState.CurrentWord, "bear");
  EXPECT_EQ(w.ClientDataSet1->RecordCount(), 1);

  // Blanks alone change nothing; the text the box already holds is looked up again.
  w.LookUpHandedIn(QStringLiteral("  "));
  EXPECT_EQ(LookupState.CurrentWord, "bear");
  w.Edit1->setText(QStringLiteral("c"));
  ASSERT_EQ(LookupState.CurrentWord, "cat");
  const int page = LookupState.PageCounter;
  w.LookUpHandedIn(QStringLiteral("c"));
  EXPECT_EQ(LookupState.PageCounter, page + 1);

  // Nothing found: silent, and the entry stays.
  w.LookUpHandedIn(QStringLiteral("zebra"));
  EXPECT_EQ(LookupState.CurrentWord, "cat");
  EXPECT_TRUE(dialogs.shown.empty());
  EXPECT_TRUE(dialogs.errors.empty());

  // A store failure reaches the error box, as it would when typed.
  std::filesystem::remove("enci.edt");
  w.LookUpHandedIn(QStringLiteral("dog"));
  ASSERT_EQ(dialogs.errors.size(), 1u);
  EXPECT_FALSE(dialogs.errors[0].second.empty());
  EXPECT_EQ(LookupState.CurrentWord, "cat");
}

TEST_F(HandedInTest, TextFromAnotherProgramIsReadAsAReaderMeansIt) {
  Tflexora w(services);
  const struct {
    QString handedIn;
    QString box;  // the text set into the search box
    std::string shown;
  } cases[] = {
      {"(dog's)", "dog", "dog"},  {"“Bear,”\n", "Bear", "bear"}, {"ca-\nt.", "cat", "cat"},
      {"able\n", "able", "able"}, {"...", "...", "able"},  // marks alone are looked up as they
                                                           // came: nothing found
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.handedIn.toStdString());
    w.LookUpHandedIn(c.handedIn);
    EXPECT_EQ(w.Edit1->text(), c.box);
    EXPECT_EQ(LookupState.CurrentWord, c.shown);
  }
  EXPECT_TRUE(dialogs.errors.empty());

  // A store that fails while a sentence start is tried is said once.
  std::filesystem::remove("enci.edt");
  w.LookUpHandedIn(QStringLiteral("Dog"));
  EXPECT_EQ(dialogs.errors.size(), 1u);
}

}  // namespace
