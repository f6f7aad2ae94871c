#include "search/Suggest.h"

#include <algorithm>
#include <tuple>

#include "store/StoreTable.h"

namespace search {
namespace {

char Fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

}  // namespace

int EditDistance(std::string_view a, std::string_view b, int limit) {
  const int n = static_cast<int>(a.size());
  const int m = static_cast<int>(b.size());
  if (n - m > limit || m - n > limit) return limit + 1;
  // Optimal string alignment over three rows: a swap looks two rows back.
  std::vector<int> back(static_cast<std::size_t>(m + 1)), prev(back.size()), row(back.size());
  for (int j = 0; j <= m; ++j) prev[static_cast<std::size_t>(j)] = j;
  for (int i = 1; i <= n; ++i) {
    row[0] = i;
    for (int j = 1; j <= m; ++j) {
      const auto J = static_cast<std::size_t>(j);
      const char x = Fold(a[static_cast<std::size_t>(i - 1)]);
      const char y = Fold(b[J - 1]);
      int d = std::min({prev[J] + 1, row[J - 1] + 1, prev[J - 1] + (x == y ? 0 : 1)});
      if (i > 1 && j > 1 && x == Fold(b[J - 2]) && Fold(a[static_cast<std::size_t>(i - 2)]) == y) {
        d = std::min(d, back[J - 2] + 1);
      }
      row[J] = d;
    }
    std::swap(back, prev);
    std::swap(prev, row);
  }
  return std::min(prev[static_cast<std::size_t>(m)], limit + 1);
}

bool Suggestible(std::string_view text) {
  if (text.size() < 3) return false;
  return std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == ' ' || c == '-' || c == '\'';
  });
}

std::vector<std::string> RankSuggestions(std::string_view text,
                                         const std::vector<TSuggestCandidate>& candidates,
                                         std::size_t max) {
  std::vector<std::tuple<int, std::int64_t, std::string>> close;
  for (const auto& c : candidates) {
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
  if (db.GetTable("SELECT 1 FROM sqlite_master WHERE name = 'enci_suggest'")->Count() == 0) {
    return {};
  }
  const auto len = static_cast<long long>(text.size());
  const auto table = db.GetTable("SELECT title, rank FROM enci_suggest WHERE len BETWEEN " +
                                 std::to_string(std::max(1LL, len - kMaxSuggestEdits)) + " AND " +
                                 std::to_string(len + kMaxSuggestEdits));
  std::vector<TSuggestCandidate> candidates;
  candidates.reserve(static_cast<std::size_t>(table->Count()));
  for (; !table->Eof(); table->Next()) {
    candidates.push_back({table->FieldAsString(0), table->FieldAsInteger(1)});
  }
  return RankSuggestions(text, candidates);
}

}  // namespace search
