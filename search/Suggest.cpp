#include "search/Suggest.h"

#include <algorithm>
#include <array>
#include <tuple>

#include "search/IndexedQuery.h"
#include "store/IndexForm.h"
#include "store/StoreTable.h"

namespace search {
namespace {

char Fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// How many characters of each kind a text holds, case folded.
using Bag = std::array<std::int16_t, 128>;
Bag BagOf(std::string_view text) {
  Bag bag{};
  for (char c : text) ++bag[static_cast<unsigned char>(Fold(c)) & 0x7F];
  return bag;
}

// A bound no number of edits goes below: every character one text has more of than the
// other needs an edit of its own. Most candidates are ruled out by it alone.
int BagDistance(const Bag& textBag, std::string_view candidate) {
  Bag diff = textBag;
  for (char c : candidate) --diff[static_cast<unsigned char>(Fold(c)) & 0x7F];
  int more = 0, fewer = 0;
  for (auto d : diff) {
    if (d > 0) more += d;
    if (d < 0) fewer -= d;
  }
  return std::max(more, fewer);
}

}  // namespace

int EditDistance(std::string_view a, std::string_view b, int limit) {
  const std::size_t n = a.size();
  const std::size_t m = b.size();
  if (n > m + static_cast<std::size_t>(limit) || m > n + static_cast<std::size_t>(limit)) {
    return limit + 1;
  }
  // Optimal string alignment over three rows (a swap looks two rows back), on the stack for
  // the lengths suggestions are for.
  constexpr std::size_t kMaxLength = 64;
  if (m >= kMaxLength || n >= kMaxLength) return limit + 1;
  std::array<int, kMaxLength> back{}, prev{}, row{};
  for (std::size_t j = 0; j <= m; ++j) prev[j] = static_cast<int>(j);
  for (std::size_t i = 1; i <= n; ++i) {
    row[0] = static_cast<int>(i);
    int best = row[0];
    const char x = Fold(a[i - 1]);
    for (std::size_t j = 1; j <= m; ++j) {
      const char y = Fold(b[j - 1]);
      int d = std::min({prev[j] + 1, row[j - 1] + 1, prev[j - 1] + (x == y ? 0 : 1)});
      if (i > 1 && j > 1 && x == Fold(b[j - 2]) && Fold(a[i - 2]) == y) {
        d = std::min(d, back[j - 2] + 1);
      }
      row[j] = d;
      best = std::min(best, d);
    }
    // A row and the one before it both past the limit: a swap reaches back only one row.
    if (best > limit && i > 1 && *std::min_element(prev.begin(), prev.begin() + m + 1) > limit) {
      return limit + 1;
    }
    std::swap(back, prev);
    std::swap(prev, row);
  }
  return std::min(prev[m], limit + 1);
}

bool Suggestible(std::string_view text) {
  if (text.size() < 3 || text.size() > 40) return false;
  return std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == ' ' || c == '-' || c == '\'';
  });
}

std::vector<std::string> RankSuggestions(std::string_view text,
                                         const std::vector<TSuggestCandidate>& candidates,
                                         std::size_t max) {
  std::vector<std::tuple<int, std::int64_t, std::string>> close;
  const Bag bag = BagOf(text);
  for (const auto& c : candidates) {
    if (BagDistance(bag, c.title) > kMaxSuggestEdits) continue;
    const int d = EditDistance(text, c.title, kMaxSuggestEdits);
    if (d <= kMaxSuggestEdits && d > 0) close.emplace_back(d, c.rank, c.title);
  }
  std::sort(close.begin(), close.end());
  std::vector<std::string> out;
  for (const auto& [d, rank, title] : close) {
    if (out.size() == max) break;
    if (std::find(out.begin(), out.end(), title) == out.end()) out.push_back(title);
  }
  return out;
}

std::vector<std::string> FindSuggestions(TSQLiteDatabase& db, std::string_view text) {
  if (!Suggestible(text)) return {};
  if (!IndexFormOf(db).suggestions) return {};
  const auto len = static_cast<long long>(text.size());
  std::vector<TSuggestCandidate> candidates;
  for (char letter : store::SuggestLetters(text)) {
    const auto table =
        db.GetTable(std::string("SELECT title, rank FROM enci_suggest WHERE letter = '") + letter +
                    "' AND len BETWEEN " + std::to_string(std::max(1LL, len - kMaxSuggestEdits)) +
                    " AND " + std::to_string(len + kMaxSuggestEdits));
    for (; !table->Eof(); table->Next()) {
      candidates.push_back({table->FieldAsString(0), table->FieldAsInteger(1)});
    }
  }
  return RankSuggestions(text, candidates);
}

}  // namespace search
