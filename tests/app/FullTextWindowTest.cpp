// 全文 in the main window: our entries and an MDict written here, indexed, searched from the
// quick search, and a result opened; the index's state in 词典管理.

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <filesystem>
#include <string>
#include <vector>

#include "app/FullText.h"
#include "app/ShelfManager.h"
#include "fulltext/Index.h"
#include "fulltext/Library.h"
#include "shelf/Shelf.h"
#include "tests/app/AppFixture.h"
#include "tests/userdict/MdictWriter.h"
#include "ui/Controls.h"
#include "ui/EmbeddedWB.h"

namespace apptest {
namespace {

namespace fs = std::filesystem;

// Builds four of our entries, writes a full-text index from them and an MDict titled Learner, then
// drives full-text search in the main window. With FullTextBox checked, setting eso's text and
// clicking Button1 fills FullTextList, and clicking a row opens that entry with the matching
// sentence selected. Other tests cover a switched-off dictionary, empty and overlong queries, and
// the shelf manager's index column with its status texts. Another stops and restarts an indexing
// from the manager's button. Window() waits for the shelf to settle and the index queue to drain
// before any search.
std::string Div(const char* cls, const std::string& text) {
  return std::string("<div C=\"") + cls + "\">" + text + "</div>";
}

class FullTextWindowTest : public AppTest {
 protected:
  FullTextWindowTest() {
    // Entry 4's headword is the Chinese word, whose sense says "to persist", while persist's
    // translation holds that Chinese word; the Chinese-search test expects only persist.
    const std::vector<fulltext::TEntryText> entries = {
        {1, "look",
         Div("trans", "v. 看") + Div("sense", "to turn your eyes") +
             Div("ex", "I look forward to seeing you")},
        {2, "forward",
         Div("trans", "adv. 向前") + Div("ex", "Forward thinking people never look back")},
        {3, "persist", Div("trans", "v. 坚持不懈")},
        {4, "坚持", Div("sense", "to persist")},
    };
    std::vector<testsupport::FixtureRow> rows;
    // The same entries become both the store rows and the index's source, so ids and headwords
    // agree between the two.
    for (const auto& e : entries) rows.push_back({e.id, e.title, e.markup});
    testsupport::WriteFixtureStores(rows);
    fulltext::WriteOurIndex(entries, fulltext::LexiconOfEntries(entries), dir_.path());
    WriteMarker();
    services.settingsFile = QString::fromStdString((dir_.path() / "settings.ini").string());
    services.cacheFolder = QString::fromStdString((dir_.path() / "cache").string());
    userdict::test::TMdictLayout layout;
    layout.title = "Learner";
    // beta holds the phrase inside a sentence; omega holds none of the query words.
    userdict::test::WriteFile(
        mdx_,
        userdict::test::WriteMdict(layout, {{"beta", "<div>We look forward to the holidays.</div>"},
                                            {"omega", "<div>Nothing to see.</div>"}}));
  }

  // A window with the MDict on its shelf, indexed, and 全文 chosen.
  std::unique_ptr<Tflexora> Window() {
    auto w = std::make_unique<Tflexora>(services);
    w->Shelf().AddFiles({QString::fromStdString(mdx_.string())});
    Settle(*w);
    w->FullTextBox->setChecked(true);
    // The library's queue is waited on after 全文 is chosen, so the MDict's index is complete before
    // a test searches.
    w->FullText().Library().Queue().Wait();
    QApplication::processEvents();
    return w;
  }

  // Polls up to 20 s for the shelf to finish opening its files.
  static void Settle(Tflexora& w) { QTRY_VERIFY_WITH_TIMEOUT(!w.Shelf().Busy(), 20000); }

  void Search(Tflexora& w, const QString& text) {
    w.eso->setText(text);
    w.Button1->click();
  }

  // The list's rows as "headword/dictionary".
  static std::vector<std::string> Rows(const Tflexora& w) {
    std::vector<std::string> out;
    for (int r = 0; r < w.FullTextList->count(); ++r) {
      // Rows without a result are skipped.
      if (const auto* row = w.FullTextList->Result(r))
        out.push_back((row->headword + "/" + row->dictionary).toStdString());
    }
    return out;
  }

  static void Click(Tflexora& w, int row) {
    QListWidget& list = *w.FullTextList;
    // Clicks the centre of the row's rectangle in the viewport, as a user would.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {},
                      list.visualItemRect(list.item(row)).center());
  }

  // Initialised from dir_, which the base class constructs before this member.
  fs::path mdx_ = dir_.path() / "learner.mdx";
};

TEST_F(FullTextWindowTest, APhraseIsFoundAndItsEntryOpensAtTheSentence) {
  auto w = Window();
  w->show();
  Search(*w, QStringLiteral("look forward to"));
  ASSERT_TRUE(w->FullTextList->isVisible());
  EXPECT_TRUE(dialogs.shown.empty());
  // The phrase whole first, ours before the user's; the sentence with scattered words last.
  const std::vector<std::string> rows = Rows(*w);
  ASSERT_GE(rows.size(), 2u);
  // Our entry with the whole phrase comes first; the user's dictionary's whole phrase comes
  // second.
  EXPECT_EQ(rows[0], "look/青禾英语词典");
  EXPECT_EQ(rows[1], "beta/Learner");
  const int first = w->FullTextList->currentRow();
  // The matched word is shown in bold in the row's HTML.
  EXPECT_TRUE(w->FullTextList->Html(first).contains(QStringLiteral(">look</b>")));

  Click(*w, first);
  EXPECT_EQ(LookupState.CurrentWord, "look");
  EXPECT_EQ(LookupState.CurrentEntryId, "1");
  // Opening the result selects the example sentence that matched.
  EXPECT_TRUE(
      w->EmbeddedWB1->textCursor().selectedText().startsWith(QStringLiteral("I look forward")));

  Click(*w, first + 1);
  EXPECT_EQ(LookupState.CurrentWord, "beta");
  // A result from the user's dictionary carries no entry id of ours.
  EXPECT_TRUE(LookupState.CurrentEntryId.empty());
  // The MDict article is checked by polling for up to 5 s, since it may not be shown at once.
  QTRY_VERIFY_WITH_TIMEOUT(w->EmbeddedWB1->toPlainText().contains(QStringLiteral("holidays")),
                           5000);

  // A search of the other modes draws the usual list again.
  w->FullTextBox->setChecked(false);
  Search(*w, QStringLiteral("forward"));
  EXPECT_FALSE(w->FullTextList->isVisible());
  EXPECT_EQ(LookupState.CurrentWord, "forward");
}

TEST_F(FullTextWindowTest, AChineseWordFindsTheEnglishWordsWhoseSensesSayIt) {
  auto w = Window();
  Search(*w, QStringLiteral("坚持"));
  EXPECT_EQ(Rows(*w), std::vector<std::string>{"persist/青禾英语词典"});
  EXPECT_TRUE(w->FullTextList->Html(0).contains(QStringLiteral(">坚持</b>")));
}

TEST_F(FullTextWindowTest, ADictionarySwitchedOffIsNotSearched) {
  auto w = Window();
  Search(*w, QStringLiteral("holidays"));
  EXPECT_EQ(Rows(*w), std::vector<std::string>{"beta/Learner"});
  // With the only dictionary holding the word switched off, the search finds nothing and says so
  // in a message.
  w->Shelf().SetEnabled(0, false);
  Search(*w, QStringLiteral("holidays"));
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(ui::FromGbk(dialogs.shown[0].text),
            QStringLiteral("没有找到含有“holidays”的例句或释义"));
}

TEST_F(FullTextWindowTest, EmptyAndRefusedQueriesAreTold) {
  auto w = Window();
  Search(*w, QStringLiteral("   "));
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].text, ui::Gbk("请输入要在释义和例句中查找的词语或短语"));
  // 10000 characters is over the 256-character limit, and the message reports both numbers.
  Search(*w, QString(10000, QLatin1Char('a')));
  ASSERT_EQ(dialogs.shown.size(), 2u);
  EXPECT_EQ(dialogs.shown[1].text,
            ui::Gbk("要查找的内容太长（10000 个字），全文检索最多 256 个字"));
  EXPECT_FALSE(w->FullTextList->isVisible());
}

TEST_F(FullTextWindowTest, TheManagerShowsEachIndexsState) {
  auto w = Window();
  w->Label7Click();
  QTreeWidget& list = *w->ShelfManager()->List;
  const auto state = [&] { return list.topLevelItem(0)->text(app::TShelfManagerForm::kIndex); };
  QTRY_COMPARE_WITH_TIMEOUT(state(), QStringLiteral("已建立"), 5000);
  w->Shelf().SetEnabled(0, false);
  // A disabled dictionary shows an empty index state.
  QTRY_COMPARE_WITH_TIMEOUT(state(), QString(), 5000);
  w->ShelfManager()->close();

  using S = fulltext::TIndexStatus::TState;
  // Each status gets its own text: a percentage while indexing, a count of unreadable entries once
  // indexed, and the reason when indexing fails.
  const struct {
    fulltext::TIndexStatus status;
    const char16_t* text;
  } cases[] = {{{S::Waiting, 0, 0, {}, false}, u"等待"},
               {{S::Indexing, 37, 0, {}, false}, u"正在建立 37%"},
               {{S::Indexed, 100, 2, {}, true}, u"已建立（2 条无法读取）"},
               {{S::Failed, 0, 0, "磁盘已满", false}, u"失败：磁盘已满"},
               {{S::Stopped, 40, 0, {}, false}, u"已停止"}};
  for (const auto& c : cases) EXPECT_EQ(app::IndexStatusText(c.status), QString::fromUtf16(c.text));
}

TEST_F(FullTextWindowTest, TheLearnerStopsAnIndexingAndAsksForItAgain) {
  auto w = std::make_unique<Tflexora>(services);
  w->Shelf().AddFiles({QString::fromStdString(mdx_.string())});
  Settle(*w);
  // Typing holds the indexing, so it is still under way when the button is pressed.
  w->FullText().Library();
  w->FullText().Typing();
  w->Label7Click();
  app::TShelfManagerForm& manager = *w->ShelfManager();
  QTreeWidget& list = *manager.List;
  QPushButton& button = *manager.IndexButton;
  const auto state = [&] { return list.topLevelItem(0)->text(app::TShelfManagerForm::kIndex); };
  list.setCurrentItem(list.topLevelItem(0));
  EXPECT_TRUE(button.isVisible());
  // The comma expression calls Typing() on every poll, keeping the indexing held until the button
  // is enabled and the state reads as in progress.
  QTRY_VERIFY_WITH_TIMEOUT((w->FullText().Typing(), button.isEnabled()) &&
                               state().startsWith(QStringLiteral("正在建立")),
                           5000);
  EXPECT_EQ(button.text(), QStringLiteral("停止建立索引"));
  button.click();
  QTRY_COMPARE_WITH_TIMEOUT(state(), QStringLiteral("已停止"), 5000);
  EXPECT_EQ(button.text(), QStringLiteral("建立索引"));
  EXPECT_TRUE(button.isEnabled());
  // A shelf change does not start it again.
  w->Shelf().SetEnabled(0, false);
  w->Shelf().SetEnabled(0, true);
  Settle(*w);
  w->FullText().Library().Queue().Wait();
  QApplication::processEvents();
  EXPECT_EQ(state(), QStringLiteral("已停止"));
  // Clicking again queues the indexing; once it is built, the button reads as stop but stays
  // disabled.
  button.click();
  w->FullText().Library().Queue().Wait();
  QTRY_COMPARE_WITH_TIMEOUT(state(), QStringLiteral("已建立"), 5000);
  EXPECT_EQ(button.text(), QStringLiteral("停止建立索引"));
  EXPECT_FALSE(button.isEnabled());
}

}  // namespace
}  // namespace apptest
