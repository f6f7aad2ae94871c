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

// What one ECDICT translation line holds.
enum class LineKind : char { Abbreviation, Name, Web, Domain, Other };
LineKind KindOfLine(std::string_view line);

// Edits (insert, delete, substitute, swap of neighbours) between two words; limit + 1 when
// there are more than limit.
int WordDistance(std::string_view a, std::string_view b, int limit);

// The kind of slip that turns a word into a typed text, None when none of these does: two
// neighbours swapped (thier, their), a letter doubled or undoubled (occured, occurred), a
// letter dropped (monts, months), a vowel for another (grammer, grammar), another letter for
// one (surprize, surprise).
enum class Slip : char { None, Swap, Doubling, Dropped, Vowel, Letter };
Slip SlipOf(std::string_view typed, std::string_view word);

// Which inflection of base a word is when spelt the regular way, 0 for none: 's' (s/es),
// 'd' (ed/d), 'i' (ing), 'r' (er/est); with y to i, a silent e dropped, and a final
// consonant doubled only where base's last syllable is stressed (occurred, gossiped,
// targeted). sound is base's ARPAbet, empty when unknown: then a base of more than one
// syllable may double or not.
char RegularInflection(std::string_view form, std::string_view base, std::string_view sound);

// Whether form is base with an ending whose final consonant the stress of base's last
// syllable doubles, left single (occuring of occur; not benefited of benefit).
bool MissesDoubling(std::string_view form, std::string_view base, std::string_view sound);

// Whether two words are spellings of one word (colour, color; centre, center).
bool VariantSpellings(const std::string& a, const std::string& b);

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
