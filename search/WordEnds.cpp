#include "search/WordEnds.h"

#include <cstddef>
#include <limits>
#include <string_view>
#include <utility>

#include "search/LikePattern.h"
#include "search/RowReading.h"
#include "store/GbkChars.h"
#include "store/GbkLike.h"
#include "store/IndexForm.h"
#include "store/Trigrams.h"

namespace search::indexed {
namespace {

// A word end read from its reversed titles may have at most this many candidates per row of
// its limit; one with more is left to the written scan.
constexpr std::size_t kCandidatesPerLimit = 8;

// Chosen leaves a word end with 2 candidates per row of its limit to the scan; one given up
// here must be one it would leave too.
static_assert(kCandidatesPerLimit >= 2);

// The characters after the last wildcard of a word-end text, last first, as the reversed
// titles begin with them; empty when no index can narrow the text.
std::vector<TPatternChar> ReversedEnd(const std::string& pattern) {
  std::vector<TPatternChar> literal = LiteralTail(pattern);
  // One one-byte character ends about one headword in twenty: the written scan, in id order,
  // reaches its limit sooner than the index would hand over all of them.
  if (literal.size() == 1 && literal.front().bytes.size() == 1) literal.clear();
  return {literal.rbegin(), literal.rend()};
}

// Every case spelling of the characters a word end ends with, last first, as the reversed
// titles begin with them; empty when no index can narrow the text.
std::vector<std::string> EndVariants(const TAsked& w) {
  const std::string pattern = std::string("%").append(w.text);
  const std::vector<TPatternChar> reversed = ReversedEnd(pattern);
  if (reversed.empty()) return {};
  return CaseVariants(reversed, VariedPrefix(reversed));
}

// Whether every reversed title in the ranges of a word end's variants is like the end: an
// end of one-byte characters, without wildcards, whose letters are all varied. A one-byte
// character is a whole character wherever it stands, so a reversed title that begins with
// the end's bytes ends with its characters. A double-byte end could meet a lone lead byte.
bool RangesHoldOnlyMatches(std::string_view text) {
  std::size_t letters = 0;
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x80 || c == '%' || c == '_') return false;
    if (gbk::IsAsciiLetter(b)) ++letters;
  }
  return letters <= kMaxVariedLetters;
}

// The key in enci_ends of a word end's literal characters (those after its last wildcard):
// the last kMaxStartChars of them, last first, folded; empty when it has none.
std::string EndKeyOf(const TAsked& w) {
  // The characters point into the pattern: it outlives them.
  const std::string pattern = std::string("%").append(w.text);
  const std::vector<TPatternChar> literal = LiteralTail(pattern);
  std::string key;
  std::size_t chars = 0;
  for (auto it = literal.rbegin(); it != literal.rend() && chars < store::kMaxStartChars; ++it) {
    key += store::FoldedChar(it->bytes);
    ++chars;
  }
  return key;
}

}  // namespace

std::string WordEnd(const TAsked& w, const TIndexForm& form) {
  if (!form.reversedTitles) return {};
  const std::vector<std::string> variants = EndVariants(w);
  if (variants.empty()) return {};
  // One range per branch: ORed ranges over a table without rowids cost a pass that drops
  // repeated keys, which the IN does not need.
  std::string ids;
  for (const auto& v : variants) {
    if (!ids.empty()) ids += " UNION ALL ";
    ids.append("SELECT id FROM enci_reversed WHERE ").append(PrefixRanges("rtitle", {v}));
  }
  return std::string("select * from enci where id IN (")
      .append(ids)
      .append(") AND title like ")
      .append(Quoted(std::string("%").append(w.text)))
      .append(" order by id asc  limit ")
      .append(std::to_string(w.limit));
}

std::string CandidateCount(const TAsked& w, const std::string& cap) {
  std::string sum = "SELECT 0";
  for (const auto& v : EndVariants(w)) {
    sum.append(" + (SELECT count(*) FROM (SELECT 1 FROM enci_reversed WHERE ")
        .append(PrefixRanges("rtitle", {v}))
        .append(" LIMIT ")
        .append(cap)
        .append("))");
  }
  return sum;
}

std::optional<std::vector<TFoundRow>> WordEndFromTitles(TSQLiteDatabase& db, const TAsked& w,
                                                        std::optional<std::int64_t> after,
                                                        std::vector<TFoundRow> rows) {
  const std::vector<std::string> variants = EndVariants(w);
  if (variants.empty()) return std::nullopt;
  const auto limit = w.limit;
  // Every candidate is read here, where the scan stops at its limit: with a small limit and
  // many candidates the scan is sooner. On the full dictionary a limit of 10000 is quicker
  // here for every two-letter end (up to 46000 candidates), by 1.4 to 18 times.
  std::string branches;
  for (const auto& v : variants) {
    if (!branches.empty()) branches += " UNION ALL ";
    branches.append("SELECT id, title FROM enci_reversed WHERE ")
        .append(PrefixRanges("rtitle", {v}));
    if (after) branches.append(" AND id > ").append(std::to_string(*after));
  }
  TMatches found;
  const std::string pattern =
      RangesHoldOnlyMatches(w.text) ? std::string() : std::string("%").append(w.text);
  if (!ReadMatches(db, branches, pattern, kCandidatesPerLimit * limit, found)) {
    return std::nullopt;
  }
  AppendInIdOrder(found, limit, rows);
  return rows;
}

std::optional<std::vector<TFoundRow>> WordEndFromEnds(TSQLiteDatabase& db, const TAsked& w) {
  const std::string key = EndKeyOf(w);
  if (key.empty()) return std::nullopt;
  const std::vector<std::string> packed = PackedLists(db, "enci_ends", "ending", {key});
  if (packed.empty()) return std::nullopt;
  const store::TPackedRows list(packed.front());
  const auto limit = w.limit;
  const std::string pattern = std::string("%").append(w.text);
  // A text of one-byte characters without wildcards that is all of its key matches exactly the
  // titles kept under it: they end with its characters. (Double-byte characters could share
  // their key's bytes with another cut of them.)
  const bool onlyMatches = IsAscii(w.text) && w.text.size() <= store::kMaxStartChars &&
                           w.text.find_first_of("%_") == std::string::npos;
  std::vector<TFoundRow> rows;
  rows.reserve(std::min(limit, list.Rows().size()));
  for (const auto& row : list.Rows()) {
    if (rows.size() >= limit) return rows;
    if (onlyMatches || store::GbkLike(pattern, row.title)) rows.push_back(KeptRow(row));
  }
  if (!list.Cut() || rows.size() >= limit) return rows;
  const std::int64_t after =
      list.Rows().empty() ? std::numeric_limits<std::int64_t>::min() : list.Rows().back().id;
  return WordEndFromTitles(db, w, after, std::move(rows));
}

}  // namespace search::indexed
