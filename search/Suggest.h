#pragma once

// "Did you mean": headwords close to a text that found no row.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TSQLiteDatabase;

namespace search {

inline constexpr std::size_t kMaxSuggestions = 5;
inline constexpr int kMaxSuggestEdits = 2;

struct TSuggestCandidate {
  std::string title;  // GBK bytes
  std::int64_t rank;  // 1 the commonest
};

// Edits (insert, delete, substitute, swap of neighbours) between a and b, ASCII letters
// compared without case; limit + 1 when there are more than limit.
int EditDistance(std::string_view a, std::string_view b, int limit);

// Whether a text is English enough to suggest for: 3 to 40 characters, all ASCII letters,
// blanks, hyphens or apostrophes. Chinese gets nothing: no rule of closeness for it.
bool Suggestible(std::string_view text);

// The candidates within kMaxSuggestEdits of text, the closest first, of equal closeness the
// commonest first, then in byte order; at most max, each title once.
std::vector<std::string> RankSuggestions(std::string_view text,
                                         const std::vector<TSuggestCandidate>& candidates,
                                         std::size_t max = kMaxSuggestions);

// The same read from the word index's enci_suggest; empty when the store has none. A word
// whose first two letters both differ from the text's is not among the candidates.
std::vector<std::string> FindSuggestions(TSQLiteDatabase& db, std::string_view text);

}  // namespace search
