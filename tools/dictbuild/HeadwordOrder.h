#pragma once

// The order of the headwords: ids follow it, and the search lists rows by id, so the word a
// learner most likely means comes first. English by how common a word is, Chinese by how
// often a word is seen in running text.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/dictbuild/EnglishEntries.h"

namespace enci {

// The better (smaller) of the frequency ranks a word has (frq, bnc); 0 when it has neither.
std::int64_t MinRank(const EcdictEntry& e);

// Whether s is all lower-case ASCII letters, and not empty.
bool LowerLetters(const std::string& s);

// The English heads' indices in a learner's order: common single words by frequency rank
// (a word form beside its word), then other single words, phrases, abbreviations and
// names, and last misspellings and web-only headwords.
std::vector<std::size_t> LearnerOrder(const std::vector<EnglishBuilder::Head>& heads);

// Where a Chinese headword goes: words seen in running text by their count, the most
// often seen first; then traditional forms of counted words by their simplified form's
// count; then the rest, simplified before traditional, short before long. Smaller first.
struct ChineseKey {
  int tier = 0;
  std::uint64_t count = 0;
  std::size_t length = 0;
  bool operator<(const ChineseKey& o) const {
    if (tier != o.tier) return tier < o.tier;
    if (count != o.count) return count > o.count;
    return length < o.length;
  }
};
// counts: the word counts; simplified: the simplified forms a traditional-only headword
// stands for, empty for a simplified headword.
ChineseKey ChineseOrder(const std::string& title, const std::vector<std::string>& simplified,
                        const WordCounts& counts);

}  // namespace enci
