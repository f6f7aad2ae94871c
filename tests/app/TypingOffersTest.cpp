// Typing offers the headwords of the user's dictionaries in the result list, over a StarDict
// and an MDict written by the tests' own writers and opened by the real readers.

#include <QApplication>
#include <QTest>
#include <filesystem>
#include <string>
#include <vector>

#include "shelf/Shelf.h"
#include "tests/app/AppFixture.h"
#include "tests/userdict/MdictWriter.h"
#include "tests/userdict/StarDictWriter.h"
#include "ui/Controls.h"
#include "ui/DataGrid.h"
#include "ui/Gbk.h"

namespace apptest {
namespace {

namespace fs = std::filesystem;

// A row of the list as the user reads it: the word and the mark beside it.
struct Row {
  std::string word;
  std::string mark;
  bool operator==(const Row&) const = default;
};

void PrintTo(const Row& r, std::ostream* os) { *os << "{" << r.word << ", " << r.mark << "}"; }

const char* const kStarDict = "牛津高阶英汉双解";  // marked 牛津高阶
const char* const kMdict = "Collins";

class TypingOffersTest : public AppTest {
 protected:
  TypingOffersTest() {
    testsupport::WriteFixtureStores({{1, "cat", "<div C=\"trans\">n. 猫</div>"},
                                     {2, "catch", "<div C=\"trans\">v. 抓住</div>"},
                                     {3, "zoo", "<div C=\"trans\">n. 动物园</div>"}});
    WriteMarker();
    services.settingsFile = QString::fromStdString((dir_.path() / "settings.ini").string());
    userdict::test::TStarDictOptions options;
    options.bookname = kStarDict;
    options.sametypesequence = "h";
    stardict_ = userdict::test::WriteStarDict(dir_.path() / "sd", "oxford",
                                              {{"zebra", {{'h', "sd-zebra"}}, {}},
                                               {"zebu", {{'h', "sd-zebu"}}, {}},
                                               {"zeñ", {{'h', "sd-zen"}}, {}},  // ñ: not GBK
                                               {"ca", {{'h', "sd-ca"}}, {}},
                                               {"catnip", {{'h', "sd-catnip"}}, {}}},
                                              options);
    userdict::test::TMdictLayout layout;
    layout.title = kMdict;
    mdict_ = dir_.path() / "collins.mdx";
    userdict::test::WriteFile(
        mdict_, userdict::test::WriteMdict(
                    layout, {{"zephyr", "md-zephyr"}, {"zebra", "md-zebra"}, {"cat", "md-cat"}}));
  }

  // A window with the dictionaries named, in that order ("sd", "md"); none for an empty list.
  std::unique_ptr<Tflexora> Window(const std::vector<std::string>& order) {
    fs::remove(dir_.path() / "settings.ini");  // the last window's list goes
    auto w = std::make_unique<Tflexora>(services);
    QStringList files;
    for (const std::string& d : order)
      files << QString::fromStdString((d == "sd" ? stardict_ : mdict_).string());
    if (!files.isEmpty()) w->Shelf().AddFiles(files);
    Settle(*w);
    return w;
  }
  static void Settle(Tflexora& w) {
    QTRY_VERIFY_WITH_TIMEOUT(!w.Shelf().Busy(), 20000);
    QApplication::processEvents();
  }

  static std::vector<Row> Rows(const Tflexora& w) {
    std::vector<Row> rows;
    const ui::TClientDataSet& data = *w.ClientDataSet1;
    for (int r = 0; r < data.RecordCount(); ++r) {
      rows.push_back(
          {data.data(data.index(r, 1)).toString().toStdString(),
           data.data(data.index(r, 1), ui::TClientDataSet::kMarkRole).toString().toStdString()});
    }
    return rows;
  }

  std::string Page() const { return ReadFile(LookupState.PagePath); }

  fs::path stardict_, mdict_;
};

TEST_F(TypingOffersTest, TheListsRows) {
  const std::string sd = "牛津高阶";
  const std::string md = kMdict;
  const struct {
    std::vector<std::string> order;  // the user's dictionaries, in the user's order
    const char* typed;
    std::vector<Row> rows;
    const char* page;  // a text of the page on show after typing; null: the page stays
  } cases[] = {
      // Without user dictionaries: our rows, and a text we lack keeps the list.
      {{}, "cat", {{" cat", ""}, {" catch", ""}}, "n. 猫"},
      {{}, "ze", {{" cat", ""}, {" catch", ""}}, nullptr},
      // Ours has no row: their headwords, each dictionary's in its order, the dictionaries in
      // the user's; a headword is offered once, by the first.
      {{"sd", "md"}, "ze", {{" zebra", sd}, {" zebu", sd}, {" zeñ", sd}, {" zephyr", md}}, nullptr},
      {{"md", "sd"}, "ZE", {{" zebra", md}, {" zephyr", md}, {" zebu", sd}, {" zeñ", sd}}, nullptr},
      // A headword typed whole is shown as well.
      {{"md", "sd"}, "zebu", {{" zebu", sd}}, "sd-zebu"},
      // Ours has the word: our rows as they are, their articles after our entry.
      {{"sd", "md"}, "cat", {{" cat", ""}, {" catch", ""}}, "md-cat"},
      // Ours has rows but not the word typed: theirs comes first and is shown.
      {{"sd", "md"}, "ca", {{" ca", sd}, {" cat", ""}, {" catch", ""}}, "sd-ca"},
      // A start of theirs that is not a headword adds nothing to ours.
      {{"sd", "md"}, "catn", {{" catnip", sd}}, nullptr},
      {{"sd", "md"}, "c", {{" cat", ""}, {" catch", ""}}, "n. 猫"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    auto w = Window(c.order);
    w->Edit1->setText(QStringLiteral("cat"));  // a list and a page to begin with
    const std::string before = LookupState.PagePath;
    w->Edit1->setText(QString::fromUtf8(c.typed));
    EXPECT_EQ(Rows(*w), c.rows);
    if (c.page == nullptr) {
      EXPECT_EQ(LookupState.PagePath, before);
    } else {
      EXPECT_NE(Page().find(ui::Gbk(c.page)), std::string::npos) << Page();
    }
    EXPECT_EQ(w->ClientDataSet1->RecNo(), 0);
  }
}

TEST_F(TypingOffersTest, ChoosingAnOfferedRowShowsItsArticlesAndOursStillShowOurs) {
  auto w = Window({"sd", "md"});
  w->Edit1->setText(QStringLiteral("ze"));
  ASSERT_EQ(w->ClientDataSet1->RecordCount(), 4);
  EXPECT_EQ(w->ClientDataSet1->data(w->ClientDataSet1->index(3, 1), Qt::AccessibleTextRole),
            QStringLiteral("zephyr，Collins"));

  w->ClientDataSet1->MoveTo(3);
  w->DBGridEh1CellClick();
  const std::string zephyr = Page();
  EXPECT_NE(zephyr.find("md-zephyr"), std::string::npos) << zephyr;
  EXPECT_EQ(LookupState.CurrentWord, "zephyr");
  EXPECT_TRUE(LookupState.CurrentEntryId.empty());
  // On show already: a second click writes no page.
  const std::string path = LookupState.PagePath;
  w->DBGridEh1CellClick();
  EXPECT_EQ(LookupState.PagePath, path);

  // A headword GBK cannot write is looked up as the file writes it.
  w->ClientDataSet1->MoveTo(2);
  w->DBGridEh1CellClick();
  EXPECT_NE(Page().find("sd-zen"), std::string::npos);

  // zebra: both dictionaries' articles.
  w->ClientDataSet1->MoveTo(0);
  w->DBGridEh1CellClick();
  EXPECT_NE(Page().find("sd-zebra"), std::string::npos);
  EXPECT_NE(Page().find("md-zebra"), std::string::npos);

  // Theirs first, ours after: a click on ours shows our entry.
  w->Edit1->setText(QStringLiteral("ca"));
  w->ClientDataSet1->MoveTo(2);
  w->DBGridEh1CellClick();
  EXPECT_EQ(LookupState.CurrentEntryId, "2");
  EXPECT_NE(Page().find(ui::Gbk("v. 抓住")), std::string::npos);
  w->ClientDataSet1->MoveTo(0);
  w->DBGridEh1CellClick();
  EXPECT_NE(Page().find("sd-ca"), std::string::npos);
}

TEST(ShortNameTest, ShortTitlesStayLongOnesAreCut) {
  const struct {
    const char* title;
    const char* name;
  } cases[] = {
      {"Collins", "Collins"},
      {" Word  Net ", "Word Net"},
      {"Oxford Advanced Learner's Dictionary", "OALD"},
      {"牛津高阶英汉双解词典", "牛津高阶"},
      {"朗文 Longman", "朗文 Lon"},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shelf::ShortName(QString::fromUtf8(c.title)).toStdString(), c.name) << c.title;
  }
}

}  // namespace
}  // namespace apptest
