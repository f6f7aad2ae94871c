#include "search/FuzzyRows.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <utility>

#include "search/LikePattern.h"
#include "search/RowReading.h"
#include "store/GbkLike.h"
#include "store/IndexForm.h"
#include "store/StoreTable.h"
#include "store/Trigrams.h"

namespace search::indexed {
namespace {

// A fuzzy search whose trigrams leave more candidates than its limit is left to the written
// scan unless the table has at least this many rows per candidate: then the scan, which
// stops at the limit, would read more rows than the look-ups of the candidates cost.
constexpr std::int64_t kRowsPerCandidate = 32;

// A fuzzy search through the trigrams with at least this many candidates reads their titles
// from a pair's list where it has them: fewer are quicker looked up one by one than the lists
// (tens of kilobytes each) are read.
constexpr std::size_t kCandidatesForPairs = 1024;

// Unpacking this many rows of a pair's list costs about as much as one look-up of a candidate
// in enci (measured on the full dictionary and on 2,000,000 generated headwords).
constexpr std::size_t kKeptRowsPerLookUp = 8;

// The id lists of grams in table, or nothing when one of them has none.
std::optional<std::vector<std::vector<std::int64_t>>> GramLists(
    TSQLiteDatabase& db, const char* table, const std::vector<std::string>& grams) {
  std::string keys;
  for (const auto& g : grams) {
    if (!keys.empty()) keys += ", ";
    keys += BlobLiteral(g);
  }
  const auto lists = db.GetTable(
      std::string("SELECT ids FROM ").append(table).append(" WHERE gram IN (") + keys + ")");
  if (static_cast<std::size_t>(lists->Count()) < grams.size()) return std::nullopt;
  std::vector<std::vector<std::int64_t>> holders;
  for (; !lists->Eof(); lists->Next()) {
    const std::string* bytes = lists->FieldAsBlob(0);
    holders.push_back(store::DecodeIds(bytes != nullptr ? *bytes : std::string()));
  }
  return holders;
}

// The ids in every list, ascending.
std::vector<std::int64_t> Intersection(std::vector<std::vector<std::int64_t>> holders) {
  std::sort(holders.begin(), holders.end(),
            [](const auto& a, const auto& b) { return a.size() < b.size(); });
  std::vector<std::int64_t> candidates = std::move(holders.front());
  for (std::size_t i = 1; i < holders.size() && !candidates.empty(); ++i) {
    std::vector<std::int64_t> both;
    std::set_intersection(candidates.begin(), candidates.end(), holders[i].begin(),
                          holders[i].end(), std::back_inserter(both));
    candidates = std::move(both);
  }
  return candidates;
}

// Whether the list holds id; its ids ascend.
bool Holds(const store::TPackedRows& list, std::int64_t id) {
  const auto& rows = list.Rows();
  const auto at =
      std::lower_bound(rows.begin(), rows.end(), id,
                       [](const store::TPackedRow& r, std::int64_t i) { return r.id < i; });
  return at != rows.end() && at->id == id;
}

// The candidates (ascending ids that hold every pair of pattern) whose titles a list of
// enci_pairs holds, from the first on, like pattern appended to rows in id order until rows
// holds limit of them: they need no look-up in enci, whose rows of a pair lie scattered. The
// list read is the shortest that was not cut, when there is one, else the one that reaches
// furthest. Returns how many candidates it went through; those after them are left to look up.
std::size_t TitlesFromPairs(TSQLiteDatabase& db, const std::vector<std::int64_t>& candidates,
                            const std::string& pattern, std::size_t limit,
                            std::vector<TFoundRow>& rows) {
  const std::vector<std::string> grams = PatternGrams(pattern, 2);
  const std::vector<std::string> packed = PackedLists(db, "enci_pairs", "gram", grams);
  if (packed.size() < grams.size()) return 0;
  // A list that was not cut holds every candidate (of those, the shortest costs least to
  // read); else the one whose last id is greatest holds the most, if enough to be worth it.
  const std::string* chosen = nullptr;
  store::TPackedHead best;
  for (const auto& p : packed) {
    const store::TPackedHead head = store::PackedHead(p);
    const bool better =
        chosen == nullptr || (head.Cut() ? best.Cut() && head.kept > 0 && head.last > best.last
                                         : best.Cut() || head.kept < best.kept);
    if (better) {
      chosen = &p;
      best = head;
    }
  }
  if (chosen == nullptr || (best.Cut() && best.kept == 0)) return 0;
  const std::size_t covered =
      best.Cut() ? static_cast<std::size_t>(
                       std::upper_bound(candidates.begin(), candidates.end(), best.last) -
                       candidates.begin())
                 : candidates.size();
  // Reading a kept row costs a small part of looking one up in enci.
  if (covered < kCandidatesForPairs || covered * kKeptRowsPerLookUp < best.kept) return 0;
  const store::TPackedRows list(*chosen);
  const auto& kept = list.Rows();
  const bool cut = list.Cut();
  std::size_t next = 0;
  for (; next < candidates.size() && rows.size() < limit; ++next) {
    const std::int64_t id = candidates[next];
    const auto at =
        std::lower_bound(kept.begin(), kept.end(), id,
                         [](const store::TPackedRow& r, std::int64_t i) { return r.id < i; });
    // Past the end of a cut list: enci has the rest.
    if (at == kept.end() && cut) break;
    // Every match holds every pair of the text: one the list does not hold is none.
    if (at == kept.end() || at->id != id) continue;
    if (store::GbkLike(pattern, at->title)) rows.push_back(KeptRow(*at));
  }
  return next;
}

}  // namespace

std::optional<std::vector<TFoundRow>> FuzzyFromTrigrams(TSQLiteDatabase& db, const TAsked& w,
                                                        bool pairs) {
  const std::string pattern = std::string("%").append(w.text).append("%");
  const std::vector<std::string> grams = PatternGrams(pattern, 3);
  if (grams.empty()) return std::nullopt;
  const auto limit = w.limit;
  auto lists = GramLists(db, "enci_trigrams", grams);
  // A trigram that no headword holds: nothing matches.
  if (!lists) return std::vector<TFoundRow>{};
  const std::vector<std::int64_t> candidates = Intersection(std::move(*lists));
  if (candidates.size() > limit) {
    const std::int64_t maxId = db.GetTable("SELECT max(id) FROM enci")->FieldAsInteger(0);
    if (static_cast<std::int64_t>(candidates.size()) > maxId / kRowsPerCandidate) {
      return std::nullopt;
    }
  }
  std::vector<TFoundRow> rows;
  const std::size_t known = pairs && candidates.size() >= kCandidatesForPairs
                                ? TitlesFromPairs(db, candidates, pattern, limit, rows)
                                : 0;
  LookUpInIdOrder(db, candidates, pattern, limit, rows, known);
  return rows;
}

std::optional<std::vector<TFoundRow>> FuzzyFromBigrams(TSQLiteDatabase& db, const TAsked& w) {
  const std::string pattern = std::string("%").append(w.text).append("%");
  const std::vector<std::string> grams = PatternGrams(pattern, 2);
  if (grams.empty() || !PatternGrams(pattern, 3).empty()) return std::nullopt;
  const auto limit = w.limit;
  auto lists = GramLists(db, "enci_bigrams", grams);
  // A pair that no headword holds: nothing matches.
  if (!lists) return std::vector<TFoundRow>{};
  std::optional<std::int64_t> horizon;
  for (const auto& ids : *lists) {
    if (ids.size() >= store::kBigramIds)
      horizon = std::min(ids.back(), horizon.value_or(ids.back()));
  }
  std::vector<TFoundRow> rows;
  LookUpInIdOrder(db, Intersection(std::move(*lists)), pattern, limit, rows);
  if (horizon) ScanOnAfter(db, *horizon, pattern, limit, rows);
  return rows;
}

std::optional<std::vector<TFoundRow>> FuzzyFromPairs(TSQLiteDatabase& db, const TAsked& w) {
  const std::string pattern = std::string("%").append(w.text).append("%");
  const std::vector<std::string> grams = PatternGrams(pattern, 2);
  if (grams.empty() || !PatternGrams(pattern, 3).empty()) return std::nullopt;
  const auto limit = w.limit;
  const std::vector<std::string> packed = PackedLists(db, "enci_pairs", "gram", grams);
  // A pair that no headword holds: nothing matches.
  if (packed.size() < grams.size()) return std::vector<TFoundRow>{};
  std::vector<std::unique_ptr<store::TPackedRows>> lists;
  for (const auto& p : packed) lists.push_back(std::make_unique<store::TPackedRows>(p));
  std::optional<std::int64_t> horizon;
  for (const auto& list : lists) {
    if (!list->Cut()) continue;
    const std::int64_t last =
        list->Rows().empty() ? std::numeric_limits<std::int64_t>::min() : list->Rows().back().id;
    horizon = std::min(last, horizon.value_or(last));
  }
  std::sort(lists.begin(), lists.end(),
            [](const auto& a, const auto& b) { return a->Rows().size() < b->Rows().size(); });
  // A text of one pair of one-byte characters and nothing else matches exactly the titles that
  // hold the pair. (A pair's key is its characters' bytes end to end, so with double-byte
  // characters another cut of the same bytes shares it.)
  const bool onlyMatches = grams.size() == 1 && PatternChars(w.text).size() == 2 && IsAscii(w.text);
  std::vector<TFoundRow> rows;
  rows.reserve(std::min(limit, lists.front()->Rows().size()));
  for (const auto& row : lists.front()->Rows()) {
    if (rows.size() >= limit) break;
    if (!std::all_of(lists.begin() + 1, lists.end(),
                     [&](const auto& list) { return Holds(*list, row.id); })) {
      continue;
    }
    if (onlyMatches || store::GbkLike(pattern, row.title)) rows.push_back(KeptRow(row));
  }
  if (horizon) ScanOnAfter(db, *horizon, pattern, limit, rows);
  return rows;
}

}  // namespace search::indexed
