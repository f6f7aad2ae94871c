// The look-up without a window: what each request changes and the value the windows draw.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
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

// A list that comes in parts is the whole list: its first rows, then the rest when read, the
// same rows in the same order with the same entry, page and state, over a word index where
// long starts are kept with their rows and equal headwords lie before, inside and after the
// first rows and past the limit.
TEST(LookupInParts, IsTheWholeListWithTheSameEntry) {
  testsupport::TempWorkDir dir;
  std::vector<IndexRow> index;
  std::vector<EntryRow> entries;
  const auto add = [&](std::string title) {
    const auto id = static_cast<std::int64_t>(3 * index.size() + 5);
    std::string entry = "<S C=\"d\">";
    entry.append(title).append(" ").append(std::to_string(id)).append("</S>");
    entries.push_back({id, std::move(entry)});
    index.push_back({id, std::move(title)});
  };
  const char* const kTails[] = {"a", "n", "nk", "T", "ba", "by"};
  for (int i = 0; i < 10300; ++i) {
    std::string title = i % 3 == 0 ? "Ba" : i % 7 == 0 ? "BA" : "ba";
    title.append(kTails[i % 6]).append(std::to_string(i % 97));
    // Headwords equal to a text typed, early, late, at the limit and past it; a title with
    // a zero byte in it, which the list ends there.
    if (i == 40 || i == 700 || i == 5000 || i == 9998 || i == 10100) title = "ba";
    if (i == 60 || i == 9000) title = "bab";
    if (i == 9001) title = std::string("bab\0z", 5);
    if (i == 300) title = "BAN";
    add(std::move(title));
  }
  for (int i = 0; i < 900; ++i) add(std::string("q").append(std::to_string(i)));
  add("cat");
  WriteIndexStore(IndexStoreName, index);
  WriteEntryStore(EntryStoreName, entries);

  // Those whose rows may be many and are more than a screenful come in parts, from the kept
  // starts (ba) or from the candidates read and ordered (bab, ban, bat); a list of at most 800
  // rows (b, q) is read whole.
  const std::set<std::string> inParts = {"ba", "bA", "BA", "bab", "ban", "BAN", "bat"};
  for (const char* text :
       {"b", "ba", "bA", "BA", "bab", "ban", "BAN", "bat", "q", "q1", "q12", "c", "cat", "x"}) {
    SCOPED_TRACE(text);
    lookup::TLookup whole;
    lookup::TLookup parts;
    parts.ListInParts(true);
    const TLookedUp a = whole.Typed(QString::fromLatin1(text));
    const TLookedUp b = parts.Typed(QString::fromLatin1(text));
    ASSERT_EQ(a.rowsFound, b.rowsFound);
    ASSERT_EQ(a.list.has_value(), b.list.has_value());
    if (a.list) {
      // Each row's id and word in turn, as the list's rest gives them.
      auto flat = [](const lookup::TListRows& list) {
        std::vector<std::string> values;
        for (std::size_t i = 0; i < list.ids.size(); ++i) {
          values.push_back(list.ids[i]);
          values.push_back(list.words[i]);
        }
        return values;
      };
      const std::vector<std::string> values = flat(*a.list);
      std::vector<std::string> first = flat(*b.list);
      ASSERT_EQ(b.list->ids.size() + b.list->restCount, a.list->ids.size());
      EXPECT_EQ(b.list->restCount > 0, inParts.count(text) > 0);
      ASSERT_EQ(b.list->rest == nullptr, b.list->restCount == 0);
      if (b.list->rest) {
        const std::vector<std::string> rest = b.list->rest();
        first.insert(first.end(), rest.begin(), rest.end());
      }
      EXPECT_EQ(first, values);
    }
    ASSERT_EQ(a.entry.has_value(), b.entry.has_value());
    if (a.entry) {
      EXPECT_EQ(a.entry->id, b.entry->id);
      EXPECT_EQ(a.entry->title, b.entry->title);
      EXPECT_EQ(a.entry->page, b.entry->page);
    }
    EXPECT_EQ(whole.LookupState.CurrentWord, parts.LookupState.CurrentWord);
    EXPECT_EQ(whole.LookupState.CurrentEntryId, parts.LookupState.CurrentEntryId);
  }
}

}  // namespace
