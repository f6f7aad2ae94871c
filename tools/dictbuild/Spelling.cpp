#include "tools/dictbuild/Spelling.h"

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace enci {

int WordDistance(std::string_view a, std::string_view b, int limit) {
  const std::size_t n = a.size();
  const std::size_t m = b.size();
  if (n > m + static_cast<std::size_t>(limit) || m > n + static_cast<std::size_t>(limit)) {
    return limit + 1;
  }
  std::vector<int> back(m + 1), prev(m + 1), row(m + 1);
  for (std::size_t j = 0; j <= m; ++j) prev[j] = static_cast<int>(j);
  for (std::size_t i = 1; i <= n; ++i) {
    row[0] = static_cast<int>(i);
    for (std::size_t j = 1; j <= m; ++j) {
      int d = std::min({prev[j] + 1, row[j - 1] + 1, prev[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        d = std::min(d, back[j - 2] + 1);
      }
      row[j] = d;
    }
    std::swap(back, prev);
    std::swap(prev, row);
  }
  return std::min(prev[m], limit + 1);
}

Slip SlipOf(std::string_view typed, std::string_view word) {
  auto vowel = [](char c) { return std::string_view("aeiouy").find(c) != std::string_view::npos; };
  const auto at = static_cast<std::size_t>(
      std::mismatch(typed.begin(), typed.end(), word.begin(), word.end()).first - typed.begin());
  if (typed.size() == word.size()) {
    if (at == typed.size()) return Slip::None;
    if (typed.substr(at + 1) == word.substr(at + 1)) {
      return vowel(typed[at]) && vowel(word[at]) ? Slip::Vowel : Slip::Letter;
    }
    const bool swapped = at + 1 < typed.size() && typed[at] == word[at + 1] &&
                         typed[at + 1] == word[at] && typed.substr(at + 2) == word.substr(at + 2);
    return swapped ? Slip::Swap : Slip::None;
  }
  // One letter more or less: the rest must match after it.
  const bool shorter = typed.size() + 1 == word.size();
  if (!shorter && typed.size() != word.size() + 1) return Slip::None;
  const std::string_view longer = shorter ? word : typed;
  const std::string_view other = shorter ? typed : word;
  if (longer.substr(at + 1) != other.substr(at)) return Slip::None;
  const bool twice = (at > 0 && longer[at - 1] == longer[at]) ||
                     (at + 1 < longer.size() && longer[at + 1] == longer[at]);
  if (twice) return Slip::Doubling;
  // A letter added is mostly a word of its own (hers, wille); a letter left out a slip.
  return shorter ? Slip::Dropped : Slip::None;
}

bool VariantSpellings(const std::string& a, const std::string& b) {
  static const std::pair<std::string_view, std::string_view> kPairs[] = {
      {"our", "or"},     {"re", "er"},      {"ise", "ize"},     {"isa", "iza"},  {"yse", "yze"},
      {"ae", "e"},       {"oe", "e"},       {"ence", "ense"},   {"ogue", "og"},  {"mme", "m"},
      {"eable", "able"}, {"lled", "led"},   {"lling", "ling"},  {"ller", "ler"}, {"llor", "lor"},
      {"llery", "lery"}, {"lful", "llful"}, {"lment", "llment"}};
  for (const auto& [x, y] : kPairs) {
    for (const auto& [from, to] : {std::pair{x, y}, std::pair{y, x}}) {
      for (auto at = a.find(from); at != std::string::npos; at = a.find(from, at + 1)) {
        std::string changed = a;
        changed.replace(at, from.size(), to);
        if (changed == b) return true;
      }
    }
  }
  return false;
}

bool Doubling(const std::string& a, const std::string& b) {
  const std::string& longer = a.size() > b.size() ? a : b;
  const std::string& shorter = a.size() > b.size() ? b : a;
  if (longer.size() != shorter.size() + 1) return false;
  for (std::size_t i = 0; i < longer.size(); ++i) {
    const bool twice = (i > 0 && longer[i - 1] == longer[i]) ||
                       (i + 1 < longer.size() && longer[i + 1] == longer[i]);
    if (twice && longer.compare(0, i, shorter, 0, i) == 0 &&
        longer.compare(i + 1, std::string::npos, shorter, i) == 0) {
      return true;
    }
  }
  return false;
}

void Deletions(const std::string& word, int most, std::unordered_set<std::string>& out) {
  out.insert(word);
  if (most == 0 || word.size() < 2) return;
  for (std::size_t i = 0; i < word.size(); ++i) {
    std::string shorter = word;
    shorter.erase(i, 1);
    if (out.count(shorter) && most == 1) continue;
    Deletions(shorter, most - 1, out);
  }
}

}  // namespace enci
