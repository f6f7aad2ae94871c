#include "search/IndexedQuery.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "search/Asked.h"
#include "search/FuzzyRows.h"
#include "search/RowReading.h"
#include "search/WordEnds.h"
#include "search/WordStarts.h"
#include "store/StoreTable.h"

namespace search {

// The strategies, each in a file of its own.
using namespace indexed;

std::string IndexedStatement(const TSearchStatement& search, const TIndexForm& form) {
  std::string indexed;
  if (const auto start = Asked(search, TQuickMode::WordStart)) {
    indexed = WordStart(*start, StartPrefix(*start), form);
  } else if (const auto end = Asked(search, TQuickMode::WordEnd)) {
    indexed = WordEnd(*end, form);
  }
  return indexed.empty() ? search.sql : indexed;
}

namespace {

// The statement to run for a word start or a word end (the other one empty) on db of form.
std::string Chosen(TSQLiteDatabase& db, const std::string& written,
                   const std::optional<TAsked>& start, const std::optional<TAsked>& end,
                   const TIndexForm& form) {
  if (start) {
    const TStartPrefix prefix = StartPrefix(*start);
    std::string indexed = WordStartById(db, *start, prefix, form);
    if (indexed.empty()) indexed = WordStart(*start, prefix, form);
    return indexed.empty() ? written : indexed;
  }
  const std::string indexed = WordEnd(*end, form);
  if (indexed.empty()) return written;
  // The index hands over every candidate, which are then looked up and sorted by id; the
  // written scan goes in id order and stops at its limit. With many candidates the scan
  // stops sooner.
  const auto limit = static_cast<std::int64_t>(end->limit);
  const auto count =
      db.GetTable(CandidateCount(*end, std::to_string(2 * limit)))->FieldAsInteger(0);
  return count < 2 * limit ? indexed : written;
}

}  // namespace

std::string IndexedStatement(TSQLiteDatabase& db, const TSearchStatement& search) {
  // Only these two have an index to go through; the others need not know the store's form.
  if (!Asked(search, TQuickMode::WordStart) && !Asked(search, TQuickMode::WordEnd)) {
    return search.sql;
  }
  return IndexedStatement(db, search, IndexFormOf(db));
}

std::string IndexedStatement(TSQLiteDatabase& db, const TSearchStatement& search,
                             const TIndexForm& form) {
  const auto start = Asked(search, TQuickMode::WordStart);
  const auto end = Asked(search, TQuickMode::WordEnd);
  if (!start && !end) return search.sql;
  return Chosen(db, search.sql, start, end, form);
}

std::vector<TFoundRow> FindRows(TSQLiteDatabase& db, const TSearchStatement& search) {
  if (const auto fuzzy = Asked(search, TQuickMode::Fuzzy)) {
    const TIndexForm form = IndexFormOf(db);
    if (form.trigrams) {
      if (auto rows = FuzzyFromTrigrams(db, *fuzzy, form.pairs)) return std::move(*rows);
    }
    if (form.pairs) {
      if (auto rows = FuzzyFromPairs(db, *fuzzy)) return std::move(*rows);
    } else if (form.bigrams) {
      if (auto rows = FuzzyFromBigrams(db, *fuzzy)) return std::move(*rows);
    }
  }
  const auto start = Asked(search, TQuickMode::WordStart);
  const auto end = Asked(search, TQuickMode::WordEnd);
  std::string chosen = search.sql;
  if (start || end) {
    const TIndexForm form = IndexFormOf(db);
    if (start && form.starts) {
      if (auto rows = WordStartRows(db, *start)) return std::move(*rows);
    } else if (end && form.reversedWithTitles) {
      if (form.ends) {
        if (auto rows = WordEndFromEnds(db, *end)) return std::move(*rows);
      }
      if (auto rows = WordEndFromTitles(db, *end)) return std::move(*rows);
      // It gave up with no literal to narrow by, or having seen more candidates than Chosen's
      // count allows: the written scan, without counting them again.
    } else {
      chosen = Chosen(db, search.sql, start, end, form);
      // A rewrite runs only on the writer's form of enci: its rows are the id and the title.
      if (chosen != search.sql) return ReadIdsAndTitles(db, chosen);
    }
  }
  const std::unique_ptr<TSQLiteTable> table = db.GetTable(chosen);
  return ReadFoundRows(*table);
}

std::optional<TFirstRows> FindFirstRows(TSQLiteDatabase& db, const TSearchStatement& search,
                                        std::string_view term, std::size_t first) {
  const auto start = Asked(search, TQuickMode::WordStart);
  if (!start) return std::nullopt;
  const TIndexForm& form = IndexFormOf(db);
  if (!form.starts || !form.titleIndex) return std::nullopt;
  return WordStartFirstRows(db, *start, TrimBlank(term), first);
}

std::vector<TFoundRow> ReadRestRows(TSQLiteDatabase& db, const std::string& rest) {
  return ReadIdsAndTitles(db, rest);
}

std::string IndexedStatement(std::string_view statement, const TIndexForm& form) {
  return IndexedStatement(DescribeStatement(statement), form);
}

std::string IndexedStatement(TSQLiteDatabase& db, std::string_view statement) {
  return IndexedStatement(db, DescribeStatement(statement));
}

std::string IndexedStatement(TSQLiteDatabase& db, std::string_view statement,
                             const TIndexForm& form) {
  return IndexedStatement(db, DescribeStatement(statement), form);
}

std::vector<TFoundRow> FindRows(TSQLiteDatabase& db, std::string_view statement) {
  return FindRows(db, DescribeStatement(statement));
}

}  // namespace search
