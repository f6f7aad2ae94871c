#pragma once

// How far apart two spellings are: edits, slips of typing, and the regional variants of a word.

#include <string>
#include <string_view>
#include <unordered_set>

namespace enci {

// Edits (insert, delete, substitute, swap of neighbours) between two words; limit + 1 when
// there are more than limit.
int WordDistance(std::string_view a, std::string_view b, int limit);

// The kind of slip that turns a word into a typed text, None when none of these does: two
// neighbours swapped (thier, their), a letter doubled or undoubled (occured, occurred), a
// letter dropped (monts, months), a vowel for another (grammer, grammar), another letter for
// one (surprize, surprise).
enum class Slip : char { None, Swap, Doubling, Dropped, Vowel, Letter };
Slip SlipOf(std::string_view typed, std::string_view word);

// Whether two words are spellings of one word (colour, color; centre, center).
bool VariantSpellings(const std::string& a, const std::string& b);

// Whether two words differ by one letter written twice or once (untill, until).
bool Doubling(const std::string& a, const std::string& b);

// Every way of deleting up to `most` letters from a word, the word itself included.
void Deletions(const std::string& word, int most, std::unordered_set<std::string>& out);

}  // namespace enci
