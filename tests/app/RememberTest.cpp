// Back and forward, the history and the wordbook, on a main window over a small dictionary and
// a user database in the test's folder.

#include <signal.h>
#include <sys/resource.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <filesystem>
#include <fstream>

#include "app/Startup.h"
#include "app/UserMemory.h"
#include "app/Wordbook.h"
#include "store/UserData.h"
#include "tests/app/AppFixture.h"
#include "ui/Controls.h"
#include "ui/DataGrid.h"
#include "ui/EmbeddedWB.h"
#include "ui/PageZoom.h"

namespace apptest {
namespace {

// The go entry with phonetic, tags, translation, a numbered sense and an example. The star test
// expects the wordbook row's phonetic, Chinese and tags to be taken from the phon, trans and tags
// parts, with the numeric character references turned into plain characters.
const char* kGo =
    "<div C=\"phon\"><S C=\"lbl\">英</S> <S C=\"ipa\">[g&#601;&#650;]</S></div>"
    "<div C=\"tags\"><S C=\"tag\">四级</S></div>"
    "<div C=\"trans\"><S C=\"pos\">v.</S> 去；走</div>"
    "<div C=\"sect\">释义</div><div C=\"sense\"><S C=\"num\">1.</S> move <S C=\"zh\">去</S></div>"
    "<div C=\"ex\">go home</div>";

// Children and went are form entries whose links point at child and go. The user database and the
// settings live in the test's folder, so another connection can inspect what was written.
class RememberTest : public AppTest {
 protected:
  RememberTest() {
    testsupport::WriteFixtureStores(
        {{1, "child", "<div C=\"trans\">n. 孩子</div>"},
         {2, "children", "<div C=\"formof\"><a C=\"fw\" href=\"#child\">child</a> 的复数</div>"},
         {3, "go", kGo},
         {4, "went", "<div C=\"formof\"><a C=\"fw\" href=\"#go\">go</a> 的过去式</div>"}});
    WriteMarker();
    // The same path UserDb() returns, so separate TUserData connections and the damaged-file test
    // reach the window's database.
    services.userDataFile = QString::fromStdString((dir_.path() / "user.db").string());
    services.settingsFile = QString::fromStdString((dir_.path() / "settings.ini").string());
  }

  // A quick search for a whole word, as the user would run it.
  static void Quick(Tflexora& w, const char* word) {
    // The radio button is set before the button click, so the search runs in that mode.
    w.r4->setChecked(true);
    w.eso->setText(QString::fromUtf8(word));
    w.Button1->click();
  }
  // The word whose entry the window shows last, which back and forward move.
  std::string Shown() const { return LookupState.CurrentWord; }
  static void Alt(QWidget* widget, Qt::Key key) { QTest::keyClick(widget, key, Qt::AltModifier); }
  std::string UserDb() const { return (dir_.path() / "user.db").string(); }
};

// After three quick searches the trail is go, child, went. The steps walk it back and forth by
// key, mouse and button, and check both buttons' enabled states after each step.
TEST_F(RememberTest, BackAndForwardThroughButtonsKeysAndMouse) {
  Tflexora w(services);
  w.show();
  EXPECT_FALSE(w.ToolButton3->isEnabled());
  EXPECT_FALSE(w.ToolButton4->isEnabled());
  Quick(w, "go");
  Quick(w, "child");
  Quick(w, "went");
  ASSERT_EQ(Shown(), "went");
  EXPECT_TRUE(w.ToolButton3->isEnabled());
  EXPECT_FALSE(w.ToolButton4->isEnabled());

  const struct {
    const char* how;
    std::function<void()> act;
    const char* shown;
    bool back, forward;
  } steps[] = {
      {"Alt+Left in the search box", [&] { Alt(w.Edit1, Qt::Key_Left); }, "child", true, true},
      {"Alt+Left in the view", [&] { Alt(w.EmbeddedWB1, Qt::Key_Left); }, "go", false, true},
      {"Alt+Left at the end", [&] { Alt(w.eso, Qt::Key_Left); }, "go", false, true},
      {"Alt+Right in the quick box", [&] { Alt(w.eso, Qt::Key_Right); }, "child", true, true},
      {"forward button", [&] { w.ToolButton4->click(); }, "went", true, false},
      {"mouse back button over the list",
       [&] { QTest::mouseClick(w.DBGridEh1->viewport(), Qt::BackButton); }, "child", true, true},
      {"mouse forward button over the view",
       [&] { QTest::mouseClick(w.EmbeddedWB1->viewport(), Qt::ForwardButton); }, "went", true,
       false},
      {"back button", [&] { w.ToolButton3->click(); }, "child", true, true},
  };
  // SCOPED_TRACE puts the step's description on any failure inside the loop.
  for (const auto& s : steps) {
    SCOPED_TRACE(s.how);
    s.act();
    EXPECT_EQ(Shown(), s.shown);
    EXPECT_EQ(w.ToolButton3->isEnabled(), s.back);
    EXPECT_EQ(w.ToolButton4->isEnabled(), s.forward);
  }
  // Going back leaves the list and the search term alone.
  EXPECT_EQ(LookupState.SearchTerm, "went");
  EXPECT_EQ(w.GroupBox2->title(), QStringLiteral("单词: child"));
  EXPECT_EQ(w.Label2->text(), QStringLiteral("联网查看单词:child"));

  // A new entry after going back drops the steps ahead.
  Quick(w, "children");
  EXPECT_FALSE(w.ToolButton4->isEnabled());
  w.ToolButton3->click();
  EXPECT_EQ(Shown(), "child");
  w.ToolButton3->click();
  EXPECT_EQ(Shown(), "go");
}

// 150 joins keep only the newest kMaxSteps, ids "50" to "149". Joining the current step again is
// refused. The 99 backs reach "50", which makes 100 steps in all.
TEST(TrailTest, KeepsTheNewestHundredSteps) {
  app::TTrail trail;
  for (int i = 0; i < 150; ++i) trail.Join({std::to_string(i), "w"});
  EXPECT_EQ(trail.Size(), app::TTrail::kMaxSteps);
  EXPECT_FALSE(trail.Join({"149", "w"}));
  int backs = 0;
  while (trail.Back() != nullptr) ++backs;
  EXPECT_EQ(backs, 99);
  EXPECT_EQ(trail.Current()->id, "50");
}

TEST_F(RememberTest, TypingJoinsOnlyOnceItPauses) {
  Tflexora w(services);
  w.show();
  w.Edit1->setText(QString());  // the prompt gone: the start-up entry stays out
  // Emptying the box starts no timer.
  EXPECT_FALSE(w.TypingTimer()->isActive());
  w.Edit1->setText(QStringLiteral("c"));
  w.Edit1->setText(QStringLiteral("ch"));
  w.Edit1->setText(QStringLiteral("chi"));
  // Each prefix shows an entry at once; "chi" already shows child.
  EXPECT_EQ(Shown(), "child");
  // Every prefix showed an entry, none joined yet.
  EXPECT_FALSE(w.ToolButton3->isEnabled());
  ASSERT_TRUE(w.TypingTimer()->isActive());
  EXPECT_TRUE(w.TypingTimer()->isSingleShot());
  EXPECT_EQ(w.TypingTimer()->interval(), 1500);
  w.TypingTimer()->start(0);  // the pause, without waiting for it
  // The history is written after the timer fires, so the test polls for it.
  QTRY_VERIFY(!w.Memory().History().empty());
  const auto history = w.Memory().History();
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(history[0].word, "child");
  EXPECT_EQ(history[0].count, 1);

  // A link in the page joins at once.
  emit w.EmbeddedWB1->WordLinkClicked(QStringLiteral("go"));
  EXPECT_EQ(Shown(), "go");
  EXPECT_FALSE(w.TypingTimer()->isActive());
  w.ToolButton3->click();
  EXPECT_EQ(Shown(), "child");
}

// Words handed in join at once. "zebra" finds nothing, so the page, the trail and the history stay
// as they were, and two history rows remain.
TEST_F(RememberTest, AWordHandedInJoinsAtOnceAndANotFoundOneJoinsNothing) {
  Tflexora w(services);
  w.show();
  w.LookUpHandedIn(QStringLiteral("go"));
  EXPECT_EQ(Shown(), "go");
  EXPECT_FALSE(w.TypingTimer()->isActive());
  w.LookUpHandedIn(QStringLiteral("child"));
  w.LookUpHandedIn(QStringLiteral("zebra"));  // nothing found: child stays, no step is added
  EXPECT_EQ(Shown(), "child");
  ASSERT_TRUE(w.ToolButton3->isEnabled());
  w.ToolButton3->click();
  EXPECT_EQ(Shown(), "go");
  EXPECT_FALSE(w.ToolButton3->isEnabled());
  QTRY_COMPARE(w.Memory().History().size(), 2u);
}

// Starring went saves its headword go, and the star's tooltip and accessible name both flip to
// removal.
TEST_F(RememberTest, StarSavesAFormAsItsHeadword) {
  Tflexora w(services);
  w.show();
  Quick(w, "went");
  EXPECT_EQ(w.ToolButton5->toolTip(), QStringLiteral("加入生词本"));
  w.ToolButton5->click();
  EXPECT_EQ(w.ToolButton5->toolTip(), QStringLiteral("移出生词本"));
  EXPECT_EQ(w.ToolButton5->accessibleName(), QStringLiteral("移出生词本"));
  EXPECT_TRUE(w.Label2->text().contains(QStringLiteral("go")));
  {
    // Committed: another connection reads it.
    store::TUserData other(UserDb());
    const auto words = other.Words();
    ASSERT_EQ(words.size(), 1u);
    EXPECT_EQ(words[0].word, "go");
    EXPECT_EQ(words[0].phonetic, "英 [gəʊ]");
    EXPECT_EQ(words[0].chinese, "v. 去；走");
    EXPECT_EQ(words[0].tags, "四级");
  }
  // Ctrl+D in the search box takes it out again.
  QTest::keyClick(w.Edit1, Qt::Key_D, Qt::ControlModifier);
  EXPECT_EQ(w.ToolButton5->toolTip(), QStringLiteral("加入生词本"));
  EXPECT_FALSE(w.Memory().Saved(QStringLiteral("go")));
  Quick(w, "child");
  QTest::keyClick(w.eso, Qt::Key_D, Qt::ControlModifier);
  EXPECT_TRUE(w.Memory().Saved(QStringLiteral("child")));
  EXPECT_TRUE(dialogs.errors.empty());
}

// The disk fills up as a word is saved (a file size limit stands in for it): an error box, the
// star stays empty, the words saved before stay.
TEST_F(RememberTest, FailedSaveIsReportedAndNotShownAsSaved) {
  Tflexora w(services);
  w.show();
  Quick(w, "go");
  w.ToolButton5->click();
  ASSERT_TRUE(w.Memory().Saved(QStringLiteral("go")));
  Quick(w, "child");
  // The limit below is set to this file's current size, so it must already be non-empty.
  const std::string wal = UserDb() + "-wal";
  ASSERT_GT(std::filesystem::file_size(wal), 0u);
  rlimit before{};
  ::getrlimit(RLIMIT_FSIZE, &before);
  // SIGXFSZ is ignored, so a write past the limit fails with an error instead of ending the
  // process.
  const auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
  // The soft limit is the file's present size and the hard limit is left as it was, so any write
  // that grows a file past that size fails.
  const rlimit full{static_cast<rlim_t>(std::filesystem::file_size(wal)), before.rlim_max};
  ::setrlimit(RLIMIT_FSIZE, &full);
  // The limit and the handler are restored right after the click, before any ASSERT can leave the
  // test early with them still set.
  w.ToolButton5->click();
  ::setrlimit(RLIMIT_FSIZE, &before);
  ::signal(SIGXFSZ, oldHandler);

  ASSERT_EQ(dialogs.errors.size(), 1u);
  // The error box's text is GBK-encoded; decoded, it must name the database file.
  EXPECT_TRUE(ui::FromGbk(dialogs.errors[0].second).contains(QString::fromStdString(UserDb())));
  EXPECT_EQ(w.ToolButton5->toolTip(), QStringLiteral("加入生词本"));
  EXPECT_FALSE(w.Memory().Saved(QStringLiteral("child")));
  // A fresh connection still sees go only, so the failed save rolled back without harming earlier
  // rows.
  store::TUserData other(UserDb());
  ASSERT_EQ(other.Words().size(), 1u);
  EXPECT_EQ(other.Words()[0].word, "go");
}

// The disk fills up while look-ups are recorded: one error box for the run, not one after every
// look-up.
TEST_F(RememberTest, HistoryThatCannotBeWrittenSaysSoOnce) {
  Tflexora w(services);
  w.show();
  Quick(w, "go");
  QTRY_COMPARE(w.Memory().History().size(), 1u);
  const std::string wal = UserDb() + "-wal";
  rlimit before{};
  ::getrlimit(RLIMIT_FSIZE, &before);
  const auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
  const rlimit full{static_cast<rlim_t>(std::filesystem::file_size(wal)), before.rlim_max};
  ::setrlimit(RLIMIT_FSIZE, &full);
  for (const char* word : {"child", "went", "children"}) {
    Quick(w, word);
    // The wait outlasts the history's delayed write, so each look-up does try to write.
    QTest::qWait(700);  // past the history's write
  }
  ::setrlimit(RLIMIT_FSIZE, &before);
  ::signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(dialogs.errors.size(), 1u);
  EXPECT_EQ(Shown(), "children");  // look-ups went on
}

TEST_F(RememberTest, ClosingTheMainWindowEndsTheRunWithTheWordbookOpen) {
  bool wordbookShown = false;
  // This runs once app::Run's event loop starts. It opens the wordbook from the main window, notes
  // whether it is visible, then closes the main window.
  QTimer::singleShot(0, [&] {
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (auto* main = qobject_cast<Tflexora*>(top)) {
        main->Label6Click();
        wordbookShown = main->Wordbook()->isVisible();
        main->close();
      }
    }
  });
  // Still running a second later: the wordbook window kept the program alive.
  QTimer::singleShot(1000, [] { QCoreApplication::exit(1); });
  // 0 means the loop ended on its own when the main window closed, before the one-second timer
  // could exit with 1.
  EXPECT_EQ(app::Run(*qApp, services), 0);
  EXPECT_TRUE(wordbookShown);
}

TEST_F(RememberTest, DamagedDatabaseIsReportedOnceAndLeftAlone) {
  // 3000 bytes of 'x' standing as the user database, which the store must refuse.
  const std::string garbage(3000, 'x');
  std::ofstream(UserDb(), std::ios::binary) << garbage;
  Tflexora w(services);
  w.show();
  // The single error comes at construction; later look-ups and the wordbook add none.
  ASSERT_EQ(dialogs.errors.size(), 1u);
  const QString text = ui::FromGbk(dialogs.errors[0].second);
  EXPECT_TRUE(text.contains(QString::fromStdString(UserDb()))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("not a database"))) << text.toStdString();
  // Look-ups go on; the wordbook says it is unavailable.
  Quick(w, "go");
  EXPECT_EQ(Shown(), "go");
  EXPECT_FALSE(w.ToolButton5->isEnabled());
  EXPECT_EQ(w.ToolButton5->toolTip(), QStringLiteral("生词本在本次运行中不可用"));
  // Ctrl+D with the wordbook unavailable gives a warning box, not another error.
  QTest::keyClick(w.Edit1, Qt::Key_D, Qt::ControlModifier);
  EXPECT_EQ(dialogs.shown.back().type, ui::DialogType::Warning);
  w.Label6Click();
  ASSERT_NE(w.Wordbook()->Unavailable, nullptr);
  EXPECT_TRUE(w.Wordbook()->Unavailable->text().contains(QStringLiteral("不可用")));
  EXPECT_EQ(dialogs.errors.size(), 1u);
  // The damaged file is left byte for byte as it was.
  EXPECT_EQ(ReadFile(UserDb()), garbage);
}

// Starring went and then child saves go and child.
TEST_F(RememberTest, WordbookWindowListsFiltersRemovesAndUndoes) {
  Tflexora w(services);
  w.show();
  Quick(w, "went");
  w.ToolButton5->click();
  Quick(w, "child");
  w.ToolButton5->click();
  QTest::mouseClick(w.Label6, Qt::LeftButton);
  app::TWordbookForm* book = w.Wordbook();
  ASSERT_NE(book, nullptr);
  // A second open returns the same window.
  w.Label6Click();
  EXPECT_EQ(w.Wordbook(), book);  // one window
  EXPECT_TRUE(book->isVisible());
  // Its lists follow the entry pages' zoom.
  const qreal size = book->WordList->font().pointSizeF();
  w.PageZoom->SetPercent(150);
  EXPECT_DOUBLE_EQ(book->WordList->font().pointSizeF(), size * 1.5);
  EXPECT_DOUBLE_EQ(book->HistoryList->font().pointSizeF(), size * 1.5);
  w.PageZoom->Reset();
  EXPECT_DOUBLE_EQ(book->WordList->font().pointSizeF(), size);
  // Its controls are named for a screen reader, from their captions and hints.
  for (QWidget* control : book->findChildren<QWidget*>()) {
    if (qobject_cast<QAbstractButton*>(control) == nullptr &&
        qobject_cast<QLineEdit*>(control) == nullptr &&
        qobject_cast<QAbstractItemView*>(control) == nullptr) {
      continue;
    }
    // Parts of another control (a list's header, a box's clear button) go under its name.
    if (qobject_cast<QAbstractScrollArea*>(control->parentWidget()) != nullptr ||
        qobject_cast<QLineEdit*>(control->parentWidget()) != nullptr) {
      continue;
    }
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(control);
    ASSERT_NE(a, nullptr);
    EXPECT_FALSE(a->text(QAccessible::Name).isEmpty()) << control->metaObject()->className();
  }
  EXPECT_FALSE(book->isModal());
  QTreeView* list = book->WordList;
  QAbstractItemModel* m = list->model();
  const auto text = [m](int row, int column) { return m->index(row, column).data().toString(); };
  ASSERT_EQ(m->rowCount(), 2);
  // Child was saved last, so it is row 0, and go's translation is in column 2 of row 1.
  EXPECT_EQ(text(0, 0), QStringLiteral("child"));  // newest first
  EXPECT_EQ(text(1, 2), QStringLiteral("v. 去；走"));
  EXPECT_EQ(book->Count->text(), QStringLiteral("共 2 个单词"));

  // "去" appears only in go's translation, so child's row is hidden while the filter holds it.
  book->Filter->setText(QStringLiteral("去"));
  EXPECT_TRUE(list->isRowHidden(0, QModelIndex()));
  EXPECT_FALSE(list->isRowHidden(1, QModelIndex()));
  book->Filter->clear();
  EXPECT_FALSE(list->isRowHidden(0, QModelIndex()));

  list->setFocus();
  list->selectionModel()->select(m->index(0, 0),
                                 QItemSelectionModel::Select | QItemSelectionModel::Rows);
  // Delete removes the selected word. The main window's star follows at once, because child is the
  // entry on show.
  QTest::keyClick(list, Qt::Key_Delete);
  ASSERT_EQ(m->rowCount(), 1);
  EXPECT_FALSE(w.Memory().Saved(QStringLiteral("child")));
  EXPECT_EQ(w.ToolButton5->toolTip(), QStringLiteral("加入生词本"));  // child is on show
  // Ctrl+Z puts child back.
  QTest::keyClick(list, Qt::Key_Z, Qt::ControlModifier);
  ASSERT_EQ(m->rowCount(), 2);
  EXPECT_TRUE(w.Memory().Saved(QStringLiteral("child")));

  // A click shows the word's entry in the main window.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                    list->visualRect(m->index(1, 0)).center());
  EXPECT_EQ(Shown(), "go");

  // The form itself can still be saved from here.
  Quick(w, "went");
  // Unlike the star, which saves go, this button saves the form went itself.
  book->AddFormButton->click();
  EXPECT_TRUE(w.Memory().Saved(QStringLiteral("went")));

  // Closing writes the window's size under Wordbook/size.
  book->resize(640, 480);
  book->close();
  EXPECT_EQ(QSettings(services.settingsFile, QSettings::IniFormat).value("Wordbook/size").toSize(),
            QSize(640, 480));
}

// Go is looked up twice and child once, so there are two history rows. Go is first, with a count
// of 2 in column 2.
TEST_F(RememberTest, HistoryTabClearsOnlyWhenConfirmed) {
  Tflexora w(services);
  w.show();
  Quick(w, "go");
  Quick(w, "child");
  Quick(w, "go");
  QTRY_COMPARE(w.Memory().History().size(), 2u);
  w.Label6Click();
  QAbstractItemModel* history = w.Wordbook()->HistoryList->model();
  EXPECT_EQ(w.Wordbook()->Tabs->tabText(1), QStringLiteral("查词历史"));
  ASSERT_EQ(history->rowCount(), 2);
  EXPECT_EQ(history->index(0, 0).data().toString(), QStringLiteral("go"));
  EXPECT_EQ(history->index(0, 2).data().toString(), QStringLiteral("2"));

  // The answer given to the confirmation box. No leaves the rows; Yes clears both the list and the
  // stored history.
  dialogs.answers = {ui::mrNo};
  w.Wordbook()->ClearButton->click();
  EXPECT_EQ(dialogs.shown.back().type, ui::DialogType::Confirmation);
  EXPECT_EQ(dialogs.shown.back().buttons, ui::DialogButtons::YesNo);
  EXPECT_EQ(history->rowCount(), 2);
  dialogs.answers = {ui::mrYes};
  w.Wordbook()->ClearButton->click();
  EXPECT_EQ(history->rowCount(), 0);
  EXPECT_TRUE(w.Memory().History().empty());
}

TEST_F(RememberTest, ExportReplacesWholeOrLeavesNothing) {
  Tflexora w(services);
  w.show();
  Quick(w, "went");
  w.ToolButton5->click();
  w.Label6Click();
  app::TWordbookForm* book = w.Wordbook();

  const auto target = dir_.path() / "out.txt";
  // Old content in the target must be replaced whole, which the prefix check below shows.
  std::ofstream(target) << "old";
  book->Export(app::TWordbookForm::TExportKind::Anki, QString::fromStdString(target.string()));
  const std::string anki = ReadFile(target);
  // rfind with position 0 only matches at the start, so the header must begin the file.
  EXPECT_EQ(anki.rfind("#separator:tab\n", 0), 0u);
  EXPECT_NE(anki.find("\ngo<br>"), std::string::npos);
  // Went was saved as its headword, so only go is exported.
  EXPECT_EQ(anki.find("went"), std::string::npos);

  const auto missing = dir_.path() / "no-such-folder" / "out.csv";
  // With the folder missing, the export throws and does not create the folder.
  EXPECT_THROW(
      book->Export(app::TWordbookForm::TExportKind::Csv, QString::fromStdString(missing.string())),
      ui::EPlatformError);
  EXPECT_FALSE(std::filesystem::exists(missing.parent_path()));
  // Nothing but the finished files beside the target.
  for (const auto& e : std::filesystem::directory_iterator(dir_.path())) {
    EXPECT_EQ(e.path().filename().string().find("out.txt."), std::string::npos);
  }
}

}  // namespace
}  // namespace apptest
