// The look-up without a window: what each request changes and the value the windows draw.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "entry/PageBuilder.h"
#include "lookup/Lookup.h"
#include "search/ListFill.h"
#include "search/Query.h"
#include "store/StoreTable.h"
#include "store/StoreWriter.h"
#include "store/gob.h"
#include "tests/support/StoreFixture.h"
#include "tests/support/TempDir.h"
#include "ui/Gbk.h"

namespace {

using lookup::TLookedUp;
using testsupport::FixtureRow;
using ui::Gbk;

const std::vector<FixtureRow> kRows = {{1200, "bank", "<S C=\"d\">银行</S>"},
                                       {1300, "bank", "<S C=\"d\">河岸</S>"},
                                       {1400, "banker", "<S C=\"d\">银行家</S>"},
                                       {1500, "银行", "bank"},
                                       {1600, "apple", std::nullopt}};

class LookupTest : public ::testing::Test {
 protected:
  LookupTest() { testsupport::WriteFixtureStores(kRows); }

  testsupport::TempWorkDir dir;
  lookup::TLookup look;
  TLookupState& state = look.LookupState;
};

std::string PageOf(const std::string& titleUtf8, const std::string& entryUtf8) {
  return entry::ExpandMarkup(entry::BuildPage(Gbk(titleUtf8), Gbk(entryUtf8)));
}

TEST_F(LookupTest, RequestsGiveTheRowsTheEntryAndItsPage) {
  struct Case {
    const char* name;
    TLookedUp (*ask)(lookup::TLookup&);
    std::vector<std::string> ids;
    std::string entryId;
    QString title;
    std::string entryText;  // UTF-8
  };
  const Case cases[] = {
      {"typed, the last exact match",
       [](lookup::TLookup& l) { return l.Typed(QStringLiteral(" bank ")); },
       {"1200", "1300", "1400"},
       "1300",
       QStringLiteral("bank"),
       "<S C=\"d\">河岸</S>"},
      {"typed, case counts",
       [](lookup::TLookup& l) { return l.Typed(QStringLiteral("Bank")); },
       {"1200", "1300", "1400"},
       "1200",
       QStringLiteral("bank"),
       "<S C=\"d\">银行</S>"},
      {"typed Chinese",
       [](lookup::TLookup& l) { return l.Typed(QStringLiteral("银")); },
       {"1500"},
       "1500",
       QStringLiteral("银行"),
       "bank"},
      {"quick, word end",
       [](lookup::TLookup& l) {
         return l.Quick(QStringLiteral("ker"), search::TQuickMode::WordEnd);
       },
       {"1400"},
       "1400",
       QStringLiteral("banker"),
       "<S C=\"d\">银行家</S>"},
      {"wordbook word, exact",
       [](lookup::TLookup& l) { return l.Word(QStringLiteral("bank")); },
       {"1200", "1300"},
       "1300",
       QStringLiteral("bank"),
       "<S C=\"d\">河岸</S>"},
  };
  for (const Case& c : cases) {
    const TLookedUp result = c.ask(look);
    ASSERT_FALSE(result.failure) << c.name;
    ASSERT_TRUE(result.list) << c.name;
    EXPECT_EQ(result.list->ids, c.ids) << c.name;
    EXPECT_EQ(result.suggest, lookup::TSuggest::Close) << c.name;
    ASSERT_TRUE(result.entry) << c.name;
    EXPECT_EQ(result.entry->id, c.entryId) << c.name;
    EXPECT_EQ(result.entry->title, c.title) << c.name;
    ASSERT_TRUE(result.entry->page) << c.name;
    EXPECT_EQ(*result.entry->page, PageOf(c.title.toStdString(), c.entryText)) << c.name;
    EXPECT_FALSE(result.ArticlesComing()) << c.name;
    EXPECT_EQ(state.CurrentEntryId, c.entryId) << c.name;
    EXPECT_EQ(state.CurrentWord, ui::ToGbk(c.title)) << c.name;
  }
  EXPECT_EQ(state.SearchTerm, "bank");
}

TEST_F(LookupTest, NothingFoundOrNothingAskedChangesNothingShown) {
  ASSERT_TRUE(look.Typed(QStringLiteral("bank")).entry);
  const TLookupState before = state;

  const TLookedUp blank = look.Typed(QStringLiteral("   "));
  EXPECT_FALSE(blank.ran);
  EXPECT_FALSE(blank.list || blank.entry);

  const TLookedUp typed = look.Typed(QStringLiteral("zzz"));
  EXPECT_TRUE(typed.ran);
  EXPECT_FALSE(typed.rowsFound);
  EXPECT_FALSE(typed.list || typed.entry);
  EXPECT_EQ(typed.suggest, lookup::TSuggest::Offer);

  const TLookedUp quick = look.Quick(QStringLiteral("zzz"), search::TQuickMode::Exact);
  EXPECT_TRUE(quick.ran);
  EXPECT_FALSE(quick.rowsFound);
  EXPECT_EQ(quick.suggest, lookup::TSuggest::Keep);

  const TLookedUp empty = look.Quick(QStringLiteral(" "), search::TQuickMode::Exact);
  EXPECT_TRUE(empty.emptyQuery);
  EXPECT_EQ(state.SearchTerm, "");
  EXPECT_EQ(state.CurrentEntryId, before.CurrentEntryId);
  EXPECT_EQ(state.CurrentWord, before.CurrentWord);
}

TEST_F(LookupTest, ARowChosenShowsItsEntryUnlessOnShow) {
  ASSERT_TRUE(look.Typed(QStringLiteral("bank")).entry);
  EXPECT_FALSE(look.Chosen(1, "1300").entry);  // on show already
  const TLookedUp other = look.Chosen(0, "1200");
  ASSERT_TRUE(other.entry);
  EXPECT_EQ(other.entry->id, "1200");
  EXPECT_EQ(other.suggest, lookup::TSuggest::Close);
  EXPECT_FALSE(other.list);
  EXPECT_EQ(state.CurrentEntryId, "1200");
}

TEST_F(LookupTest, AnIdWithoutEntryTextNamesTheEntryButGivesNoPage) {
  const TLookedUp result = look.Typed(QStringLiteral("apple"));
  ASSERT_TRUE(result.entry);
  EXPECT_FALSE(result.entry->page);
  EXPECT_EQ(state.CurrentWord, "apple");
  EXPECT_EQ(state.CurrentEntryId, "1600");
}

TEST_F(LookupTest, StoreFailuresRaiseBeforeTheListOrTravelWithIt) {
  // A statement the store refuses: nothing is chosen.
  EXPECT_THROW(look.Fill(search::WrittenStatement("select * from nothere"), lookup::kTell),
               ESQLiteException);
  EXPECT_EQ(state.CurrentEntryId, "");

  // The entry store gone: the list is chosen, the failure comes after it.
  std::filesystem::remove(EntryStoreName);
  std::filesystem::create_directory(EntryStoreName);
  const TLookedUp result = look.Typed(QStringLiteral("bank"));
  ASSERT_TRUE(result.list);
  ASSERT_TRUE(result.failure);
  EXPECT_THROW(std::rethrow_exception(result.failure), ESQLiteException);
  EXPECT_EQ(state.CurrentEntryId, "1300");  // named before the entry text was read
}

TEST_F(LookupTest, FindLeavesTheStateAlone) {
  ASSERT_TRUE(look.Typed(QStringLiteral("banker")).entry);
  const lookup::TFoundEntry found = look.Find(QStringLiteral("bank"));
  ASSERT_TRUE(found.found);
  EXPECT_EQ(found.title, QStringLiteral("bank"));
  EXPECT_EQ(found.page, PageOf("bank", "<S C=\"d\">河岸</S>"));
  EXPECT_EQ(found.term, "bank");
  EXPECT_FALSE(look.Find(QStringLiteral("zzz")).found);
  EXPECT_TRUE(look.HasRows(QStringLiteral("ban")));
  EXPECT_FALSE(look.HasRows(QStringLiteral("  ")));
  EXPECT_EQ(state.CurrentWord, "banker");
  EXPECT_EQ(state.SearchTerm, "banker");
}

TEST_F(LookupTest, ThePageRingTurnsAfterTen) {
  EXPECT_EQ(look.NextPageFile(true), "html/1.html");  // none written yet
  EXPECT_EQ(look.NextPageFile(true), "html/1.html");
  for (int i = 2; i <= 10; ++i) look.NextPageFile(false);
  EXPECT_EQ(look.NextPageFile(false), "html/1.html");
  EXPECT_EQ(state.PageCounter, 1);
}

// The entry's title comes from the row found instead of the entry statement only where the
// two must agree: every prefix of every headword, in every mode, gives the same id and title
// either way; a word index whose ids are no key (two rows of one id) still reads the title
// the entry statement finds.
TEST_F(LookupTest, TheTitleFoundIsTheTitleTheEntryStatementReads) {
  const auto written = [](const std::string& id) {
    TSQLiteDatabase index(IndexStoreName, IndexStoreKey);
    const auto table = index.GetTable(search::EntryStatement(id));
    return std::make_pair(table->FieldAsString(table->FieldIndex("id")),
                          table->FieldAsString(table->FieldIndex("title")));
  };
  const search::TQuickMode modes[] = {search::TQuickMode::WordStart, search::TQuickMode::WordEnd,
                                      search::TQuickMode::Fuzzy, search::TQuickMode::Exact};
  for (const FixtureRow& row : kRows) {
    const QString title = QString::fromStdString(row.title);
    for (qsizetype n = 1; n <= title.size(); ++n) {
      for (const search::TQuickMode mode : modes) {
        const TLookedUp result = look.Quick(title.left(n), mode);
        if (!result.rowsFound) continue;
        ASSERT_TRUE(result.entry);
        const auto [id, stored] = written(result.entry->id);
        EXPECT_EQ(result.entry->id, id);
        EXPECT_EQ(ui::ToGbk(result.entry->title), stored) << title.left(n).toStdString();
      }
    }
  }

  WriteDatabase(IndexStoreName, IndexStoreKey,
                "CREATE TABLE enci(id INTEGER, title TEXT);"
                "INSERT INTO enci VALUES (7, 'first'), (7, 'second');");
  const TLookedUp twice = look.Typed(QStringLiteral("second"));
  ASSERT_TRUE(twice.entry);
  EXPECT_EQ(twice.entry->title, QStringLiteral("first"));
}

}  // namespace
