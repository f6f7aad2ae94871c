// The indexed statements against the written ones: the same rows in the same order, on a word
// index full of awkward headwords, for a few thousand generated search texts.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "search/IndexedQuery.h"
#include "search/Query.h"
#include "store/GbkChars.h"
#include "store/IndexForm.h"
#include "store/StoreTable.h"
#include "store/StoreWriter.h"
#include "store/Trigrams.h"
#include "store/gob.h"
#include "tests/support/TempDir.h"

namespace {

using search::TIndexForm;
using search::TQuickMode;

// Fixed-seed generator, so a failure names a text that fails again.
class Lcg {
 public:
  std::uint32_t operator()(std::uint32_t n) {
    seed_ = seed_ * 6364136223846793005u + 1442695040888963407u;
    return static_cast<std::uint32_t>((seed_ >> 33) % n);
  }

 private:
  std::uint64_t seed_ = 0x2545F4914F6CDD1Du;
};

// Pieces of headwords and texts: letters in both cases, the wildcards and the quote as
// characters, GBK characters whose second byte is an ASCII letter or '_', a lead byte that
// pairs with whatever follows it, a lone lead byte at the end, 0xFF bytes, blanks.
const char* const kPieces[] = {"a",
                               "A",
                               "p",
                               "P",
                               "e",
                               "z",
                               "%",
                               "_",
                               "'",
                               " ",
                               "1",
                               "\xD6\xD0",
                               "\xB9\xFA",
                               "\x81\x61",
                               "\x81\x41",
                               "\x81\x5F",
                               "\x81",
                               "\xFF",
                               "\xFE",
                               "\xFE\xFE",
                               "ap",
                               "pe",
                               "\xD6\xD0\xB9\xFA"};

std::string Compose(Lcg& next, std::uint32_t maxPieces) {
  std::string s;
  for (std::uint32_t n = next(maxPieces + 1); n > 0; --n) {
    s += kPieces[next(sizeof kPieces / sizeof kPieces[0])];
  }
  return s;
}

std::vector<IndexRow> AwkwardIndex() {
  Lcg next;
  std::vector<IndexRow> rows;
  std::vector<std::string> titles;
  for (int i = 0; i < 3000; ++i) titles.push_back(Compose(next, 6));
  // Equal headwords under several ids, and every piece alone.
  for (int i = 0; i < 200; ++i) titles.push_back(titles[next(3000)]);
  for (const char* p : kPieces) titles.push_back(p);
  // Ids in no relation to the titles' order, so the order of the rows is the statement's own.
  std::vector<std::int64_t> ids;
  for (std::size_t i = 0; i < titles.size(); ++i) ids.push_back(static_cast<std::int64_t>(i) + 1);
  for (std::size_t i = ids.size(); i > 1; --i) std::swap(ids[i - 1], ids[next(i)]);
  for (std::size_t i = 0; i < titles.size(); ++i) rows.push_back({ids[i] * 7, titles[i]});
  return rows;
}

// The same headwords numbered as a learner's dictionary numbers them: the commonest first,
// which for these means short before long with a random spread, and ids with gaps.
std::vector<IndexRow> CommonFirst(std::vector<IndexRow> rows) {
  Lcg next;
  std::vector<std::pair<std::size_t, std::size_t>> keyed;
  for (std::size_t i = 0; i < rows.size(); ++i)
    keyed.emplace_back(rows[i].title.size() + next(4), i);
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<IndexRow> numbered;
  for (std::size_t i = 0; i < keyed.size(); ++i) {
    numbered.push_back(
        {static_cast<std::int64_t>(2 * i + 1 + next(2)), rows[keyed[i].second].title});
  }
  return numbered;
}

// The awkward headwords numbered the commonest first, with a thousand more that begin with "a"
// or "A".
std::vector<IndexRow> CommonWithManyAs() {
  std::vector<IndexRow> rows = AwkwardIndex();
  Lcg next;
  for (int i = 0; i < 1000; ++i) {
    const std::string rest = Compose(next, 3);
    std::string title = next(2) == 0 ? "a" : "A";
    rows.push_back({0, title.append(rest)});
  }
  return CommonFirst(std::move(rows));
}

std::string Hex(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string hex = "x'";
  for (const char c : bytes) {
    hex += kHex[static_cast<unsigned char>(c) >> 4];
    hex += kHex[static_cast<unsigned char>(c) & 0x0F];
  }
  return hex + "'";
}

// A word index of rows in the writer's form of enci with the title index, and whatever
// statements of tables and indexes follow; the rows' titles as text.
std::string IndexScript(const std::vector<IndexRow>& rows, const std::string& more) {
  std::string script = std::string(store::kIndexTableSql) + ";";
  for (const auto& r : rows) {
    script += "INSERT INTO enci VALUES (" + std::to_string(r.id) + ", CAST(" + Hex(r.title) +
              " AS TEXT));";
  }
  return script + store::kTitleIndexSql + ";" + more;
}

// enci_starts as the writer fills it, but keeping the first `keep` headwords of every start
// that more than `over` begin with: small numbers, so that a small store has cut lists.
std::string StartsScript(std::vector<IndexRow> rows, std::size_t over, std::size_t keep) {
  std::sort(rows.begin(), rows.end(),
            [](const IndexRow& a, const IndexRow& b) { return a.id < b.id; });
  std::map<std::string, std::vector<const IndexRow*>> starts;
  for (const auto& r : rows) {
    for (const auto& key : store::StartKeys(r.title, store::kMaxStartChars))
      starts[key].push_back(&r);
  }
  std::string script = std::string(store::kStartsTableSql) + ";";
  for (const auto& [key, holders] : starts) {
    if (holders.size() <= over) continue;
    for (std::size_t i = 0; i < holders.size() && i < keep; ++i) {
      script += "INSERT INTO enci_starts VALUES (" + Hex(key) + ", " +
                std::to_string(holders[i]->id) + ", CAST(" + Hex(holders[i]->title) + " AS TEXT));";
    }
  }
  return script;
}

// Packed lists of every key that keys(title) gives, as the writer packs them, but keeping
// only lists of more than `over` holders and of those the first `keep`: small numbers, so
// that a small store has kept ends and cut lists.
template <typename Keys>
std::string PackedScript(std::vector<IndexRow> rows, const char* table, Keys keys, std::size_t over,
                         std::size_t keep) {
  std::sort(rows.begin(), rows.end(),
            [](const IndexRow& a, const IndexRow& b) { return a.id < b.id; });
  std::map<std::string, std::vector<const IndexRow*>> lists;
  for (const auto& r : rows) {
    for (const auto& key : keys(r.title)) lists[key].push_back(&r);
  }
  std::string script;
  for (const auto& [key, holders] : lists) {
    if (holders.size() <= over) continue;
    std::vector<store::TPackedRow> kept;
    for (std::size_t i = 0; i < holders.size() && i < keep; ++i) {
      kept.push_back({holders[i]->id, holders[i]->title});
    }
    script += std::string("INSERT INTO ") + table + " VALUES (" + Hex(key) + ", " +
              Hex(store::PackRows(holders.size(), kept)) + ");";
  }
  return script;
}

// enci_ends and enci_pairs of rows with lists cut after `keep` rows, the ends kept from more
// than `over` holders, and the reversed titles that ends read on in.
std::string PackedTablesScript(const std::vector<IndexRow>& rows, std::size_t over,
                               std::size_t keep) {
  std::string script = std::string(store::kReversedTableSql) + ";";
  for (const auto& r : rows) {
    script += "INSERT INTO enci_reversed VALUES (CAST(" + Hex(gbk::ReverseChars(r.title)) +
              " AS TEXT), " + std::to_string(r.id) + ", CAST(" + Hex(r.title) + " AS TEXT));";
  }
  script += std::string(store::kEndsTableSql) + ";" + store::kPairTableSql + ";";
  script += PackedScript(
      rows, "enci_ends",
      [](const std::string& t) { return store::EndKeys(t, store::kMaxStartChars); }, over, keep);
  script += PackedScript(
      rows, "enci_pairs", [](const std::string& t) { return store::Bigrams(t); }, 0, keep);
  return script;
}

// enci_trigrams of rows, as the writer fills it.
std::string TrigramScript(const std::vector<IndexRow>& rows) {
  std::map<std::string, std::vector<std::int64_t>> lists;
  std::vector<IndexRow> byId = rows;
  std::sort(byId.begin(), byId.end(),
            [](const IndexRow& a, const IndexRow& b) { return a.id < b.id; });
  for (const auto& r : byId) {
    for (const auto& gram : store::Trigrams(r.title)) lists[gram].push_back(r.id);
  }
  std::string script = std::string(store::kTrigramTableSql) + ";";
  for (const auto& [gram, ids] : lists) {
    script +=
        "INSERT INTO enci_trigrams VALUES (" + Hex(gram) + ", " + Hex(store::EncodeIds(ids)) + ");";
  }
  return script;
}

// Rows of a statement as "id|title" lines, with the column names first.
std::vector<std::string> Rows(TSQLiteDatabase& db, const std::string& statement) {
  const std::unique_ptr<TSQLiteTable> t = db.GetTable(statement);
  std::vector<std::string> rows;
  if (t->Count() == 0) return rows;
  std::string names;
  for (const auto& n : t->ColumnNames()) names += n + "|";
  rows.push_back(names);
  for (; !t->Eof(); t->Next()) rows.push_back(t->FieldAsString(0) + "|" + t->FieldAsString(1));
  return rows;
}

// Found rows as "id|title" lines.
std::vector<std::string> Lines(const std::vector<search::TFoundRow>& found) {
  std::vector<std::string> lines;
  for (const auto& r : found) lines.push_back(r.id + "|" + r.title);
  return lines;
}

// The rows of the written statement itself, read as the result list reads a table.
std::vector<std::string> WrittenLines(TSQLiteDatabase& db, const std::string& statement) {
  return Lines(search::ReadFoundRows(*db.GetTable(statement)));
}

// The written statement of mode with its limit replaced, so that small limits cut results too.
std::string WithLimit(std::string statement, const std::string& limit) {
  statement.erase(statement.find_last_not_of("0123456789") + 1);
  return statement + limit;
}

// The rows the result list reads for a quick search of text in mode, with the limit given.
std::vector<std::string> FoundLines(TSQLiteDatabase& db, TQuickMode mode, const char* text,
                                    const char* limit) {
  return Lines(search::FindRows(db, WithLimit(search::QuickStatement(mode, text), limit)));
}

class IndexedQueryTest : public ::testing::Test {
 protected:
  void SetUp() override { WriteIndexStore(IndexStoreName, AwkwardIndex()); }
  testsupport::TempWorkDir dir_;
};

// Every look-up on the word index in file against its written statement: the rewritten
// statements for the store's form and for the title index alone, the choice made on the store,
// and the rows as the result list reads them, for word starts, word ends and fuzzy searches.
void ExpectTheWrittenRows(const std::string& file, std::size_t count = 3000) {
  SCOPED_TRACE(file);
  TSQLiteDatabase db(file, IndexStoreKey);
  const TIndexForm full = search::ReadIndexForm(db);
  ASSERT_TRUE(full.titleIndex && (full.firstCharIndex || full.starts));
  const TIndexForm titleOnly{true, false, false};

  Lcg next;
  std::vector<std::string> texts;
  for (const char* p : kPieces) texts.push_back(p);
  while (texts.size() < count) {
    std::string text = search::TrimBlank(Compose(next, 4));
    if (!text.empty()) texts.push_back(std::move(text));
  }
  int indexed = 0, compared = 0;
  for (const auto& text : texts) {
    for (const TQuickMode mode : {TQuickMode::WordStart, TQuickMode::WordEnd}) {
      std::string written = search::QuickStatement(mode, text);
      // Every third look-up with a small limit, which ends most of them early.
      if (compared % 3 == 0) written = WithLimit(written, std::to_string(1 + next(5)));
      const std::vector<std::string> expected = Rows(db, written);
      for (const TIndexForm& form : {full, titleOnly}) {
        const std::string statement = search::IndexedStatement(written, form);
        if (statement != written) ++indexed;
        ++compared;
        ASSERT_EQ(Rows(db, statement), expected) << written << "\nran as\n" << statement;
      }
      // The choice made on the store itself, as the result list makes it.
      const std::string chosen = search::IndexedStatement(db, written);
      ASSERT_EQ(Rows(db, chosen), expected) << written << "\nran as\n" << chosen;
      // The rows as the result list reads them. With a limit of 10000 every word end with a
      // literal to narrow by is read from the reversed titles: these stores have a few
      // thousand rows.
      ASSERT_EQ(Lines(search::FindRows(db, written)), WrittenLines(db, written)) << written;
    }
  }
  // Most texts must really have gone through an index, or the comparison proves little.
  if (full.reversedTitles) {
    EXPECT_GT(indexed, compared / 2) << compared;
  }

  // Fuzzy searches, as the result list reads them. Texts of longer runs than above, so that
  // most have three characters in a row for the trigrams to narrow by.
  int withRun = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::string text = i < texts.size() && i % 2 == 0 ? texts[i] : Compose(next, 6);
    if (search::TrimBlank(text).empty()) continue;
    std::string written = search::QuickStatement(TQuickMode::Fuzzy, text);
    if (i % 3 == 0) written = WithLimit(written, std::to_string(1 + next(5)));
    ASSERT_EQ(Lines(search::FindRows(db, written)), WrittenLines(db, written)) << written;
    bool run = false;
    for (std::size_t at = 0, n = 0; at < text.size(); ++at) {
      n = (text[at] == '%' || text[at] == '_') ? 0 : n + 1;
      run = run || n >= 3;
    }
    withRun += run;
  }
  EXPECT_GT(withRun, static_cast<int>(count / 3));
}

TEST_F(IndexedQueryTest, GivesTheWrittenRowsInTheWrittenOrder) {
  // Ids shuffled against the titles.
  ExpectTheWrittenRows(IndexStoreName);
  {
    TSQLiteDatabase db(IndexStoreName, IndexStoreKey);
    const TIndexForm form = search::ReadIndexForm(db);
    EXPECT_TRUE(form.starts && form.reversedWithTitles && form.trigrams);
  }
  // Numbered the commonest first, as the dictionary builder numbers headwords, with a
  // thousand more that begin with "a", so that the writer keeps the rows of that start.
  const std::vector<IndexRow> rows = CommonWithManyAs();
  WriteIndexStore("common.edt", rows);
  ExpectTheWrittenRows("common.edt", 2000);
  {
    TSQLiteDatabase db("common.edt", IndexStoreKey);
    EXPECT_GT(
        db.GetTable("SELECT count(*) FROM enci_starts WHERE start = x'41'")->FieldAsInteger(0),
        800);
  }
  // Kept starts of a few rows each, which most texts read to their end before their limit
  // and then read on in the title index; and the first-character index of older stores.
  const std::string older = std::string(store::kFirstCharIndexSql) + ";";
  WriteDatabase("cut.edt", IndexStoreKey,
                IndexScript(AwkwardIndex(), older + StartsScript(AwkwardIndex(), 3, 5)));
  ExpectTheWrittenRows("cut.edt", 1000);
  WriteDatabase("cutcommon.edt", IndexStoreKey, IndexScript(rows, StartsScript(rows, 2, 40)));
  ExpectTheWrittenRows("cutcommon.edt", 1000);
  // Kept ends and pairs' rows cut after a few each, which most texts read to their end before
  // their limit and then read on after, in the reversed titles or by the scan.
  WriteDatabase("cutlists.edt", IndexStoreKey,
                IndexScript(AwkwardIndex(), StartsScript(AwkwardIndex(), 3, 5) +
                                                PackedTablesScript(AwkwardIndex(), 3, 5)));
  ExpectTheWrittenRows("cutlists.edt", 1000);
  WriteDatabase("cutlistscommon.edt", IndexStoreKey,
                IndexScript(rows, StartsScript(rows, 2, 40) + PackedTablesScript(rows, 2, 40)));
  ExpectTheWrittenRows("cutlistscommon.edt", 1000);
  {
    TSQLiteDatabase db("cutlists.edt", IndexStoreKey);
    const TIndexForm form = search::ReadIndexForm(db);
    EXPECT_TRUE(form.ends && form.pairs);
    EXPECT_GT(db.GetTable("SELECT count(*) FROM enci_ends")->FieldAsInteger(0), 100);
  }
}

// The first rows of a word start and the rest read after them are its rows, and the headword
// it names equal to the text is the last such row, for typed texts and small limits on stores
// with long kept starts, with kept starts cut short and with none.
TEST_F(IndexedQueryTest, FirstRowsAndTheRestAreTheRows) {
  const std::vector<IndexRow> rows = CommonWithManyAs();
  WriteIndexStore("common.edt", rows);
  Lcg next;
  WriteDatabase("cutcommon.edt", IndexStoreKey, IndexScript(rows, StartsScript(rows, 2, 40)));
  std::vector<std::string> texts;
  for (const char* p : kPieces) texts.push_back(p);
  while (texts.size() < 800) {
    std::string text = search::TrimBlank(Compose(next, 3));
    if (!text.empty()) texts.push_back(std::move(text));
  }
  constexpr std::size_t kFirst = 3;
  int kept = 0, ordered = 0;
  for (const char* file : {IndexStoreName, "common.edt", "cutcommon.edt"}) {
    TSQLiteDatabase db(file, IndexStoreKey);
    for (const std::string& text : texts) {
      for (const auto& search : {search::IncrementalSearch(text),
                                 search::QuickSearch(TQuickMode::WordStart, text, 1 + next(60))}) {
        SCOPED_TRACE(std::string(file) + ": " + search.sql);
        const std::vector<search::TFoundRow> whole = search::FindRows(db, search);
        const auto parts = search::FindFirstRows(db, search, text, kFirst);
        if (!parts) continue;
        std::vector<search::TFoundRow> found = parts->rows;
        if (parts->restKept) {
          ++ordered;
          for (auto& r : parts->restKept()) found.push_back(std::move(r));
        } else if (parts->total > found.size()) {
          ++kept;
          for (auto& r : search::ReadRestRows(db, parts->rest)) found.push_back(std::move(r));
        }
        ASSERT_EQ(parts->total, whole.size());
        ASSERT_EQ(Lines(found), Lines(whole));
        // The list compares titles with the trimmed term.
        const std::string term = search::TrimBlank(text);
        const auto exact =
            std::find_if(whole.rbegin(), whole.rend(),
                         [&](const search::TFoundRow& r) { return r.title == term; });
        ASSERT_EQ(parts->exact.has_value(), exact != whole.rend());
        if (parts->exact) {
          EXPECT_EQ(parts->exact->id, exact->id);
          EXPECT_EQ(parts->exact->title, exact->title);
        }
      }
    }
  }
  // Both kinds of rest must really have been read, or the comparison proves little.
  EXPECT_GT(kept, 50);
  EXPECT_GT(ordered, 50);
}

TEST_F(IndexedQueryTest, ReadsAShortRunOfIdsInOrderWhenTheyFollowTheTitles) {
  // Ids in the titles' order with their letters' case folded, as the builder numbers
  // headwords: the candidates of a word start lie in a short run of ids. A few rows out of
  // place and gaps in the numbering keep the run from being exactly the matches.
  std::vector<IndexRow> rows = AwkwardIndex();
  auto folded = [](std::string t) {
    for (char& c : t) c = static_cast<char>(gbk::UpperAscii(static_cast<unsigned char>(c)));
    return t;
  };
  std::stable_sort(rows.begin(), rows.end(), [&](const IndexRow& a, const IndexRow& b) {
    return folded(a.title) < folded(b.title);
  });
  Lcg next;
  for (std::size_t i = 0; i < rows.size(); ++i) rows[i].id = 3 * static_cast<std::int64_t>(i) + 1;
  for (int i = 0; i < 40; ++i) std::swap(rows[next(rows.size())].id, rows[next(rows.size())].id);
  // The form of the stores written when ids followed the titles, with the spans of starts.
  struct TSpan {
    std::int64_t lo, hi, n;
  };
  std::map<std::string, TSpan> spans;
  for (const auto& r : rows) {
    for (std::size_t n = store::kMinSpanPrefix; n <= store::kMaxSpanPrefix; ++n) {
      const auto key = store::SpanKey(r.title, n);
      if (!key) break;
      TSpan& span = spans.try_emplace(*key, TSpan{r.id, r.id, 0}).first->second;
      span.lo = std::min(span.lo, r.id);
      span.hi = std::max(span.hi, r.id);
      ++span.n;
    }
  }
  std::string older =
      std::string(store::kFirstCharIndexSql) + ";" + store::kPrefixSpanTableSql + ";";
  for (const auto& [key, span] : spans) {
    older += "INSERT INTO enci_spans VALUES (CAST(" + Hex(key) + " AS TEXT), " +
             std::to_string(span.lo) + ", " + std::to_string(span.hi) + ", " +
             std::to_string(span.n) + ");";
  }
  WriteDatabase("ordered.edt", IndexStoreKey, IndexScript(rows, older));
  TSQLiteDatabase db("ordered.edt", IndexStoreKey);
  const TIndexForm full = search::ReadIndexForm(db);
  ASSERT_TRUE(full.prefixSpans);
  TIndexForm countingSpans = full;
  countingSpans.prefixSpans = false;

  int byId = 0, compared = 0;
  std::set<std::string> spanned;
  while (compared < 3000) {
    const std::string text = search::TrimBlank(Compose(next, 4));
    if (text.empty()) continue;
    std::string written = search::QuickStatement(TQuickMode::WordStart, text);
    if (compared % 3 == 0) written = WithLimit(written, std::to_string(1 + next(5)));
    ++compared;
    const std::vector<std::string> expected = Rows(db, written);
    // The run's ends from enci_spans, and counted in enci_title as stores without it need.
    for (const TIndexForm& form : {full, countingSpans}) {
      const std::string chosen = search::IndexedStatement(db, written, form);
      if (chosen.find("FROM enci WHERE id >= ") != std::string::npos) {
        ++byId;
        if (form.prefixSpans && text.size() <= 3) spanned.insert(text);
      }
      ASSERT_EQ(Rows(db, chosen), expected) << written << "\nran as\n" << chosen;
    }
    ASSERT_EQ(search::IndexedStatement(db, written), search::IndexedStatement(db, written, full));
  }
  EXPECT_GT(byId, compared / 2) << compared;
  EXPECT_GT(spanned.size(), 100u);
}

TEST_F(IndexedQueryTest, ReadsTheRunOfAShortStartFromItsSpan) {
  // A span that names a narrower run than the titles hold tells that it was read: the rows
  // outside it are not found.
  std::string script = std::string(store::kIndexTableSql) + ";" + store::kTitleIndexSql + ";" +
                       store::kPrefixSpanTableSql + ";" +
                       "INSERT INTO enci VALUES (1, 'bad'), (2, 'Bag'), (3, 'bAn'), (4, 'bat');"
                       "INSERT INTO enci_spans VALUES ('BA', 2, 3, 4);";
  WriteDatabase("spans.edt", IndexStoreKey, script);
  TSQLiteDatabase db("spans.edt", IndexStoreKey);
  const std::string written = search::QuickStatement(TQuickMode::WordStart, "BA");
  EXPECT_EQ(WrittenLines(db, written),
            (std::vector<std::string>{"1|bad", "2|Bag", "3|bAn", "4|bat"}));
  EXPECT_EQ(Lines(search::FindRows(db, written)), (std::vector<std::string>{"2|Bag", "3|bAn"}));
  // A start with no row there has no candidates.
  EXPECT_TRUE(search::FindRows(db, search::QuickStatement(TQuickMode::WordStart, "bo")).empty());
}

TEST_F(IndexedQueryTest, ReadsAKeptStartInIdOrderThenReadsOnAfterIt) {
  // Kept rows that enci lacks (3, 5) or holds otherwise tell that they were read; a headword
  // after the last kept id (6) that they were read on in the title index, one before it (1, 4)
  // that the kept rows stood for every candidate up to there.
  WriteDatabase("starts.edt", IndexStoreKey,
                std::string(store::kIndexTableSql) + ";" + store::kTitleIndexSql + ";" +
                    store::kStartsTableSql + ";" +
                    "INSERT INTO enci VALUES (1, 'bad'), (2, 'Bag'), (3, 'bAn'), (4, 'bat'),"
                    " (6, 'ban'), (7, 'cab');"
                    "INSERT INTO enci_starts VALUES (x'4241', 2, 'Bag'), (x'4241', 3, 'bAx'),"
                    " (x'4241', 5, 'baz');");
  TSQLiteDatabase db("starts.edt", IndexStoreKey);
  const auto found = [&](const char* text, const char* limit) {
    return Lines(search::FindRows(
        db, WithLimit(search::QuickStatement(TQuickMode::WordStart, text), limit)));
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(found("ba", "10000"), (V{"2|Bag", "3|bAx", "5|baz", "6|ban"}));
  EXPECT_EQ(found("BA", "2"), (V{"2|Bag", "3|bAx"}));
  // Wildcards after a kept start: its rows filtered by the like.
  EXPECT_EQ(found("ba_", "10000"), (V{"2|Bag", "3|bAx", "5|baz", "6|ban"}));
  EXPECT_EQ(found("ba%n", "1"), (V{"6|ban"}));
  // Starts that are not kept: every candidate from the title index.
  EXPECT_EQ(found("ban", "10000"), (V{"3|bAn", "6|ban"}));
  EXPECT_EQ(found("b", "800"), (V{"1|bad", "2|Bag", "3|bAn", "4|bat", "6|ban"}));
  EXPECT_EQ(found("Ca", "800"), (V{"7|cab"}));
  EXPECT_TRUE(found("c_x", "800").empty());
}

TEST_F(IndexedQueryTest, LeavesAWordEndWithManyCandidatesToTheScan) {
  TSQLiteDatabase db(IndexStoreName, IndexStoreKey);
  const std::string written = search::QuickStatement(TQuickMode::WordEnd, "ap");
  // Dozens of headwords end in "ap": a limit of 10000 holds them all, one of 3 stops early.
  EXPECT_NE(search::IndexedStatement(db, written), written);
  EXPECT_EQ(search::IndexedStatement(db, WithLimit(written, "3")), WithLimit(written, "3"));
}

TEST_F(IndexedQueryTest, ReadsAWordEndFromTheReversedTitlesAlone) {
  // A store whose reversed titles hold rows that enci lacks tells which one was read.
  const char* const titles[] = {"simple", "pple",  "maple",  "apple", "ripple",
                                "tipple", "ample", "sample", "nipple"};
  std::string script = std::string(store::kIndexTableSql) + ";" + store::kTitleIndexSql + ";" +
                       store::kReversedTableSql + ";";
  std::vector<std::string> all;
  for (int i = 0; i < 9; ++i) {
    const int id = 90 - 10 * i;
    script += "INSERT INTO enci_reversed VALUES ('" + gbk::ReverseChars(titles[i]) + "', " +
              std::to_string(id) + ", '" + titles[i] + "');";
    all.insert(all.begin(), std::to_string(id) + "|" + titles[i]);
  }
  WriteDatabase("split.edt", IndexStoreKey, script);
  TSQLiteDatabase db("split.edt", IndexStoreKey);
  const std::string written = search::QuickStatement(TQuickMode::WordEnd, "ple");
  EXPECT_TRUE(WrittenLines(db, written).empty());
  // In id order, cut at the limit.
  EXPECT_EQ(Lines(search::FindRows(db, written)), all);
  EXPECT_EQ(Lines(search::FindRows(db, WithLimit(written, "2"))),
            (std::vector<std::string>{"10|nipple", "20|sample"}));
  // Nine candidates for a limit of one: eight per row of the limit or more go to the scan.
  EXPECT_TRUE(search::FindRows(db, WithLimit(written, "1")).empty());
}

TEST_F(IndexedQueryTest, ReadsAFuzzySearchsCandidatesFromTheTrigrams) {
  // Trigram lists that leave out a matching headword (5) and name one whose title does not
  // match (7) tell that the lists were read and the like still filters.
  const std::vector<std::pair<int, const char*>> titles = {
      {9, "Apple"}, {3, "grapple"}, {5, "apply"}, {7, "applause"}, {1, "nappless"}};
  std::string script = std::string(store::kIndexTableSql) + ";" + store::kTitleIndexSql + ";" +
                       store::kTrigramTableSql + ";";
  for (const auto& [id, title] : titles) {
    script += "INSERT INTO enci VALUES (" + std::to_string(id) + ", '" + title + "');";
  }
  const auto list = [](const std::vector<std::int64_t>& ids) {
    std::string hex;
    for (const char c : store::EncodeIds(ids)) {
      static constexpr char kHex[] = "0123456789ABCDEF";
      hex += kHex[static_cast<unsigned char>(c) >> 4];
      hex += kHex[c & 0x0F];
    }
    return "x'" + hex + "'";
  };
  script += "INSERT INTO enci_trigrams VALUES (x'415050', " + list({1, 3, 7, 9}) + ");";  // APP
  script += "INSERT INTO enci_trigrams VALUES (x'50504C', " + list({1, 3, 7, 9}) + ");";  // PPL
  script += "INSERT INTO enci_trigrams VALUES (x'504C45', " + list({3, 9}) + ");";        // PLE
  WriteDatabase("grams.edt", IndexStoreKey, script);
  TSQLiteDatabase db("grams.edt", IndexStoreKey);

  const std::string written = search::QuickStatement(TQuickMode::Fuzzy, "ppl");
  EXPECT_EQ(
      WrittenLines(db, written),
      (std::vector<std::string>{"1|nappless", "3|grapple", "5|apply", "7|applause", "9|Apple"}));
  EXPECT_EQ(Lines(search::FindRows(db, written)),
            (std::vector<std::string>{"1|nappless", "3|grapple", "7|applause", "9|Apple"}));
  EXPECT_EQ(Lines(search::FindRows(db, WithLimit(written, "2"))),
            (std::vector<std::string>{"1|nappless", "3|grapple"}));
  // Lists that hold the run in another case: the like decides.
  EXPECT_EQ(Lines(search::FindRows(db, search::QuickStatement(TQuickMode::Fuzzy, "Pple"))),
            (std::vector<std::string>{"3|grapple", "9|Apple"}));
  // A trigram without a list is one no headword holds: nothing, without a scan.
  EXPECT_TRUE(search::FindRows(db, search::QuickStatement(TQuickMode::Fuzzy, "pla")).empty());
  // No run of three characters: the written scan.
  const std::string shortRuns = search::QuickStatement(TQuickMode::Fuzzy, "p_l");
  EXPECT_EQ(Lines(search::FindRows(db, shortRuns)), WrittenLines(db, shortRuns));
  EXPECT_EQ(WrittenLines(db, shortRuns).size(), 5u);
}

TEST_F(IndexedQueryTest, ReadsAPairsFirstHoldersThenScansOnAfterTheLast) {
  // A cut list of "ER" that leaves out a holder (8) before its last id (10001) tells that the
  // list was read; holders after it (10002) that the scan read on from there.
  std::vector<std::int64_t> ids;
  for (std::int64_t id = 1; id <= 10001; ++id) {
    if (id != 8) ids.push_back(id);
  }
  ASSERT_EQ(ids.size(), store::kBigramIds);
  std::string script = std::string(store::kIndexTableSql) + ";" + store::kTitleIndexSql + ";" +
                       store::kBigramTableSql + ";" +
                       "INSERT INTO enci VALUES (5, 'her'), (8, 'over'), (10001, 'nEver'),"
                       " (10002, 'ever'), (10003, 'x'), (10004, 'exe');" +
                       "INSERT INTO enci_bigrams VALUES (x'4552', " + Hex(store::EncodeIds(ids)) +
                       ");";
  WriteDatabase("pairs.edt", IndexStoreKey, script);
  TSQLiteDatabase db("pairs.edt", IndexStoreKey);
  const auto found = [&](const char* text, const char* limit) {
    return FoundLines(db, TQuickMode::Fuzzy, text, limit);
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(WrittenLines(db, search::QuickStatement(TQuickMode::Fuzzy, "er")),
            (V{"5|her", "8|over", "10001|nEver", "10002|ever"}));
  EXPECT_EQ(found("er", "10000"), (V{"5|her", "10001|nEver", "10002|ever"}));
  EXPECT_EQ(found("eR", "2"), (V{"5|her", "10001|nEver"}));
  // The like filters the candidates and the rows scanned.
  EXPECT_EQ(found("n%er", "10000"), V{"10001|nEver"});
  EXPECT_EQ(found("er_", "10000"), V{});
  EXPECT_EQ(found("_er", "10000"), (V{"5|her", "10001|nEver", "10002|ever"}));
  // A pair without a list is one no headword holds.
  EXPECT_TRUE(found("ex", "10000").empty());
  // No run of two characters: the written scan.
  EXPECT_EQ(found("e_e", "10000"), (V{"10001|nEver", "10002|ever", "10004|exe"}));
}

TEST_F(IndexedQueryTest, ReadsAPairsKeptRowsThenScansOnAfterTheLast) {
  // Kept rows that enci lacks (9) tell that the list was read; a holder left out before the
  // last kept id (8) that it stood for every holder up to there; holders after it (10002) that
  // the scan read on from there, and only after a list that was cut.
  const auto packed = [](std::size_t holders, const std::vector<store::TPackedRow>& rows) {
    return Hex(store::PackRows(holders, rows));
  };
  WriteDatabase("pairs.edt", IndexStoreKey,
                std::string(store::kIndexTableSql) + ";" + store::kTitleIndexSql + ";" +
                    store::kPairTableSql + ";" +
                    "INSERT INTO enci VALUES (5, 'her'), (8, 'over'), (10001, 'nEver'),"
                    " (10002, 'ever'), (10003, 'x'), (10004, 'exe');" +
                    "INSERT INTO enci_pairs VALUES (x'4552', " +
                    packed(6, {{5, "her"}, {9, "wider"}, {10001, "nEver"}}) + ");" +
                    "INSERT INTO enci_pairs VALUES (x'5645', " +
                    packed(2, {{8, "over"}, {10002, "ever"}}) + ");");
  TSQLiteDatabase db("pairs.edt", IndexStoreKey);
  ASSERT_TRUE(search::ReadIndexForm(db).pairs);
  const auto found = [&](const char* text, const char* limit) {
    return FoundLines(db, TQuickMode::Fuzzy, text, limit);
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(found("er", "10000"), (V{"5|her", "9|wider", "10001|nEver", "10002|ever"}));
  EXPECT_EQ(found("eR", "2"), (V{"5|her", "9|wider"}));
  // The like filters the kept rows and the rows scanned.
  EXPECT_EQ(found("n%er", "10000"), V{"10001|nEver"});
  EXPECT_EQ(found("_er", "10000"), (V{"5|her", "9|wider", "10001|nEver", "10002|ever"}));
  // A list that was not cut holds every holder: no scan.
  EXPECT_EQ(found("ve", "10000"), (V{"8|over", "10002|ever"}));
  // Holders of both pairs, up to the end of the cut list, then the scan.
  EXPECT_EQ(found("ve%er", "10000"), V{});
  // A pair without a list is one no headword holds.
  EXPECT_TRUE(found("ex", "10000").empty());
}

TEST_F(IndexedQueryTest, ReadsAKeptEndInIdOrderThenReadsOnAfterIt) {
  // Kept rows that enci lacks (3, 5) tell that the list was read; headwords before the last
  // kept id (1, 4) that it stood for every candidate up to there; those after it (6, 7) that
  // the reversed titles were read on from there.
  const char* const titles[] = {"", "ample", "Apple", "", "maple", "", "ripple", "stAPLE"};
  std::string script = std::string(store::kIndexTableSql) + ";" + store::kTitleIndexSql + ";" +
                       store::kReversedTableSql + ";" + store::kEndsTableSql + ";";
  for (const int id : {1, 2, 4, 6, 7}) {
    script += "INSERT INTO enci VALUES (" + std::to_string(id) + ", '" + titles[id] + "');";
    script += "INSERT INTO enci_reversed VALUES ('" + gbk::ReverseChars(titles[id]) + "', " +
              std::to_string(id) + ", '" + titles[id] + "');";
  }
  script += "INSERT INTO enci_ends VALUES (x'454C50', " +
            Hex(store::PackRows(7, {{2, "Apple"}, {3, "grapple"}, {5, "nople"}})) + ");";
  WriteDatabase("ends.edt", IndexStoreKey, script);
  TSQLiteDatabase db("ends.edt", IndexStoreKey);
  ASSERT_TRUE(search::ReadIndexForm(db).ends);
  const auto found = [&](const char* text, const char* limit) {
    return FoundLines(db, TQuickMode::WordEnd, text, limit);
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(found("ple", "10000"), (V{"2|Apple", "3|grapple", "5|nople", "6|ripple", "7|stAPLE"}));
  EXPECT_EQ(found("PLE", "2"), (V{"2|Apple", "3|grapple"}));
  // A text whose end is kept: the kept rows filtered by the like, then read on.
  EXPECT_EQ(found("p%ple", "10000"), (V{"2|Apple", "3|grapple", "6|ripple"}));
  // Ends that are not kept: their candidates in the reversed titles.
  EXPECT_EQ(found("pple", "10000"), (V{"2|Apple", "6|ripple"}));
  EXPECT_EQ(found("le", "10000"), (V{"1|ample", "2|Apple", "4|maple", "6|ripple", "7|stAPLE"}));
}

TEST_F(IndexedQueryTest, PackedListsComeBackAsWritten) {
  // Short lists stay plain, long ones are deflated; titles of any bytes, ids of any size.
  std::vector<store::TPackedRow> rows;
  std::vector<std::string> titles;
  for (int i = 0; i < 3000; ++i) titles.push_back("title " + std::to_string(i % 97) + '\0' + "x");
  titles.push_back(std::string());
  titles.push_back("\xD6\xD0\xB9\xFA");
  for (std::size_t i = 0; i < titles.size(); ++i) {
    rows.push_back({static_cast<std::int64_t>(3 * i) - 5, titles[i]});
  }
  rows.push_back({std::int64_t{1} << 40, "far"});
  for (const std::size_t count : {std::size_t{0}, std::size_t{1}, rows.size()}) {
    const std::vector<store::TPackedRow> kept(rows.begin(),
                                              rows.begin() + static_cast<std::ptrdiff_t>(count));
    const std::string packed = store::PackRows(count + 7, kept);
    const store::TPackedRows back(packed);
    EXPECT_EQ(back.Holders(), count + 7);
    const store::TPackedHead head = store::PackedHead(packed);
    EXPECT_EQ(head.holders, count + 7);
    EXPECT_EQ(head.kept, count);
    EXPECT_EQ(head.last, count == 0 ? 0 : kept.back().id);
    EXPECT_TRUE(back.Cut());
    ASSERT_EQ(back.Rows().size(), count);
    for (std::size_t i = 0; i < count; ++i) {
      EXPECT_EQ(back.Rows()[i].id, kept[i].id);
      EXPECT_EQ(back.Rows()[i].title, kept[i].title);
    }
    if (count == rows.size()) {
      EXPECT_LT(packed.size(), 3000u * 8u);
    }
  }
  EXPECT_FALSE(store::TPackedRows(store::PackRows(1, {{4, "a"}})).Cut());
  // Damage is an error of the store, not a wrong list.
  const std::string whole = store::PackRows(rows.size(), rows);
  for (const std::string& damaged : {std::string(), std::string("\x07\x01"), whole.substr(0, 20),
                                     std::string("\x00\x01\x01\x05"
                                                 "ab",
                                                 6)}) {
    EXPECT_THROW(store::TPackedRows{damaged}, ESQLiteException);
  }
}

TEST_F(IndexedQueryTest, ReadsTheTitlesOfManyTrigramCandidatesFromAPairsList) {
  // Thousands of headwords that hold "ppl" in any case, among the awkward ones, numbered the
  // commonest first; fuzzy searches of texts around it, against the written statement, on the
  // writer's store and on one whose pairs' lists are cut after two thousand rows.
  std::vector<IndexRow> rows = AwkwardIndex();
  Lcg next;
  const char* const cores[] = {"ppl", "PPL", "pPl", "ppL"};
  for (int i = 0; i < 3000; ++i) {
    rows.push_back({0, Compose(next, 2) + cores[next(4)] + Compose(next, 2)});
  }
  rows = CommonFirst(std::move(rows));
  WriteIndexStore("many.edt", rows);
  WriteDatabase("manycut.edt", IndexStoreKey,
                IndexScript(rows, TrigramScript(rows) + PackedTablesScript(rows, 3, 2000)));
  std::vector<std::string> texts = {"ppl",  "PPL",  "ppl%a", "a%ppl",  "_ppl",  "ppl_",
                                    "appl", "pple", "pplp",  "ap%ppl", "ppl%pe"};
  while (texts.size() < 400) {
    std::string text = search::TrimBlank(Compose(next, 1) + cores[next(4)] + Compose(next, 1));
    if (!text.empty()) texts.push_back(std::move(text));
  }
  for (const char* file : {"many.edt", "manycut.edt"}) {
    SCOPED_TRACE(file);
    TSQLiteDatabase db(file, IndexStoreKey);
    ASSERT_TRUE(search::ReadIndexForm(db).trigrams && search::ReadIndexForm(db).pairs);
    for (std::size_t i = 0; i < texts.size(); ++i) {
      std::string written = search::QuickStatement(TQuickMode::Fuzzy, texts[i]);
      if (i % 3 == 1) written = WithLimit(written, std::to_string(1 + next(400)));
      ASSERT_EQ(Lines(search::FindRows(db, written)), WrittenLines(db, written)) << written;
    }
  }
  // A pair's list that names the titles otherwise than enci tells that it was read.
  std::vector<IndexRow> spelled;
  for (int id = 1; id <= 1500; ++id) spelled.push_back({id, "xpply"});
  std::string script = IndexScript(spelled, TrigramScript(spelled)) + store::kPairTableSql + ";";
  for (const char* gram : {"PP", "PL"}) {
    std::vector<store::TPackedRow> kept;
    for (int id = 1; id <= 1500; ++id) kept.push_back({id, "xPPLY"});
    script += std::string("INSERT INTO enci_pairs VALUES (") + Hex(gram) + ", " +
              Hex(store::PackRows(1500, kept)) + ");";
  }
  WriteDatabase("spelled.edt", IndexStoreKey, script);
  TSQLiteDatabase db("spelled.edt", IndexStoreKey);
  const auto found = Lines(search::FindRows(db, search::QuickStatement(TQuickMode::Fuzzy, "ppl")));
  ASSERT_EQ(found.size(), 1500u);
  EXPECT_EQ(found.front(), "1|xPPLY");
}

TEST_F(IndexedQueryTest, LeavesOtherStatementsAsWritten) {
  TSQLiteDatabase db(IndexStoreName, IndexStoreKey);
  const TIndexForm full = search::ReadIndexForm(db);
  const std::string unchanged[] = {
      search::QuickStatement(TQuickMode::Fuzzy, "ap"),
      search::QuickStatement(TQuickMode::Exact, "ap"),
      search::EntryStatement("7"),
      "SELECT * FROM enci where id>41 order by id asc limit 5000",
      // Texts that begin (or, for a word end, end) with a wildcard narrow nothing.
      search::QuickStatement(TQuickMode::WordStart, "%ap"),
      search::QuickStatement(TQuickMode::WordStart, "_p"),
      search::QuickStatement(TQuickMode::WordEnd, "ap_"),
      // A literal that a lone quote ends early is not one of the search's statements.
      "SELECT * FROM enci where title like 'a'%' order by id asc limit 10",
      "SELECT * FROM enci where title like 'a%' order by id asc limit 10 or 1",
      "SELECT * FROM enci where title like 'a%' order by id asc limit ",
      std::string("SELECT * FROM enci where title like 'a\0b%' order by id asc limit 1", 67),
  };
  for (const auto& s : unchanged) {
    EXPECT_EQ(search::IndexedStatement(s, full), s);
    EXPECT_EQ(search::IndexedStatement(db, s), s);
  }
}

TEST_F(IndexedQueryTest, UsesWhatTheStoreHolds) {
  // The form of stores written before the first-character and word-end indexes existed.
  WriteDatabase("old.edt", IndexStoreKey,
                "CREATE TABLE enci(id INTEGER PRIMARY KEY, title TEXT);"
                "INSERT INTO enci VALUES (1, 'apple');"
                "CREATE INDEX enci_title ON enci(title);");
  // The writer's form with a BLOB title, which no text range holds.
  WriteDatabase("blob.edt", IndexStoreKey,
                std::string(store::kIndexTableSql) + ";" + store::kTitleIndexSql + ";" +
                    store::kFirstCharIndexSql + ";" +
                    "INSERT INTO enci VALUES (1, 'apple'), (2, x'41706578'), (3, x'61');");
  // Same names, other definitions: nothing of it may be trusted.
  WriteDatabase("other.edt", IndexStoreKey,
                "CREATE TABLE enci(id INTEGER PRIMARY KEY, title TEXT COLLATE NOCASE);"
                "CREATE INDEX enci_title ON enci(title);"
                "CREATE INDEX enci_first ON enci(upper(substr(title,1,1)));");
  // The word-end index as it was before it held the titles.
  WriteDatabase("ids.edt", IndexStoreKey,
                std::string(store::kIndexTableSql) + ";" + store::kTitleIndexSql + ";" +
                    store::kFirstCharIndexSql + ";" + store::kReversedIdsTableSql + ";" +
                    "INSERT INTO enci VALUES (1, 'apple'), (2, 'Ape'), (3, 'maple');"
                    "INSERT INTO enci_reversed VALUES ('elppa', 1), ('epA', 2), ('elpam', 3);");
  // Kept starts over a BLOB title: without the title index they could not be read on.
  WriteDatabase("blobstarts.edt", IndexStoreKey,
                std::string(store::kIndexTableSql) + ";" + store::kTitleIndexSql + ";" +
                    store::kStartsTableSql + ";" +
                    "INSERT INTO enci VALUES (1, 'apple'), (2, x'41706578'), (3, x'61');"
                    "INSERT INTO enci_starts VALUES (x'41', 1, 'apple');");
  // Kept starts in another form.
  WriteDatabase("otherstarts.edt", IndexStoreKey,
                std::string(store::kIndexTableSql) + ";" + store::kTitleIndexSql + ";" +
                    "CREATE TABLE enci_starts(start BLOB, id INTEGER, title TEXT);"
                    "INSERT INTO enci VALUES (1, 'apple'), (2, 'Ape'), (3, 'maple');"
                    "INSERT INTO enci_starts VALUES (x'41', 1, 'apple');");
  const struct {
    const char* file;
    TIndexForm form;
  } cases[] = {
      {IndexStoreName, {true, false, true, true, true, false, false, true, false, true, true}},
      {"ids.edt", {true, true, true, false, false, false}},
      {"old.edt", {true, false, false, false, false, false}},
      {"blob.edt", {false, true, false, false, false, false}},
      {"blobstarts.edt", {false, false, false, false, false, false}},
      {"otherstarts.edt", {true, false, false, false, false, false}},
      {"other.edt", {false, false, false, false, false, false}}};
  for (const auto& c : cases) {
    TSQLiteDatabase db(c.file, IndexStoreKey);
    const TIndexForm form = search::ReadIndexForm(db);
    EXPECT_EQ(form.titleIndex, c.form.titleIndex) << c.file;
    EXPECT_EQ(form.firstCharIndex, c.form.firstCharIndex) << c.file;
    EXPECT_EQ(form.reversedTitles, c.form.reversedTitles) << c.file;
    EXPECT_EQ(form.reversedWithTitles, c.form.reversedWithTitles) << c.file;
    EXPECT_EQ(form.trigrams, c.form.trigrams) << c.file;
    EXPECT_EQ(form.prefixSpans, c.form.prefixSpans) << c.file;
    EXPECT_EQ(form.starts, c.form.starts) << c.file;
    EXPECT_EQ(form.bigrams, c.form.bigrams) << c.file;
    EXPECT_EQ(form.ends, c.form.ends) << c.file;
    EXPECT_EQ(form.pairs, c.form.pairs) << c.file;
    for (const char* text : {"a", "A", "ap", "Ape"}) {
      const std::string written = search::QuickStatement(TQuickMode::WordStart, text);
      EXPECT_EQ(Rows(db, search::IndexedStatement(written, form)), Rows(db, written))
          << c.file << ": " << text;
    }
    for (const char* text : {"ple", "PLE", "pe", "le"}) {
      for (const TQuickMode mode :
           {TQuickMode::WordStart, TQuickMode::WordEnd, TQuickMode::Fuzzy}) {
        const std::string written = search::QuickStatement(mode, text);
        EXPECT_EQ(Lines(search::FindRows(db, written)), WrittenLines(db, written))
            << c.file << ": " << text;
      }
    }
  }
}

TEST_F(IndexedQueryTest, ReadsTheStoresFormOncePerConnection) {
  TSQLiteDatabase db(IndexStoreName, IndexStoreKey);
  int made = 0;
  EXPECT_THROW(db.Kept<int>([]() -> int { throw ESQLiteException("no"); }), ESQLiteException);
  EXPECT_EQ(db.Kept<int>([&] { return ++made; }), 1);
  EXPECT_EQ(db.Kept<int>([&] { return ++made; }), 1);
  EXPECT_EQ(made, 1);
  const TIndexForm& form = search::IndexFormOf(db);
  EXPECT_EQ(&search::IndexFormOf(db), &form);
  const TIndexForm read = search::ReadIndexForm(db);
  EXPECT_TRUE(form.starts && form.trigrams && form.reversedWithTitles);
  EXPECT_EQ(form.starts, read.starts);
  EXPECT_EQ(form.ends, read.ends);
  EXPECT_EQ(form.pairs, read.pairs);
  // Another connection reads it again.
  TSQLiteDatabase other(IndexStoreName, IndexStoreKey);
  EXPECT_NE(&search::IndexFormOf(other), &form);
}

TEST_F(IndexedQueryTest, AsksTheIndexesNotEveryRow) {
  // The first-character index as older stores hold it.
  WriteDatabase("first.edt", IndexStoreKey,
                IndexScript(AwkwardIndex(), std::string(store::kFirstCharIndexSql) + ";"));
  const struct {
    const char* file;
    TQuickMode mode;
    const char* text;
    const char* index;
  } cases[] = {{"first.edt", TQuickMode::WordStart, "a", "enci_first"},
               {IndexStoreName, TQuickMode::WordStart, "a", "enci_title"},
               {IndexStoreName, TQuickMode::WordStart, "ap", "enci_title"},
               {IndexStoreName, TQuickMode::WordStart, "\xD6\xD0", "enci_title"},
               {IndexStoreName, TQuickMode::WordEnd, "pe", "enci_reversed"},
               {IndexStoreName, TQuickMode::WordEnd, "\xB9\xFA", "enci_reversed"}};
  for (const auto& c : cases) {
    TSQLiteDatabase db(c.file, IndexStoreKey);
    const TIndexForm full = search::ReadIndexForm(db);
    const std::string statement =
        search::IndexedStatement(search::QuickStatement(c.mode, c.text), full);
    const auto t = db.GetTable("EXPLAIN QUERY PLAN " + statement);
    std::string plan;
    for (; !t->Eof(); t->Next()) plan += t->FieldAsString(t->FieldIndex("detail")) + "\n";
    EXPECT_NE(plan.find(c.index), std::string::npos) << statement << "\n" << plan;
    EXPECT_EQ(plan.find("SCAN"), std::string::npos) << statement << "\n" << plan;
  }
}

}  // namespace
