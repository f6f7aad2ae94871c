/*
 * Orders English heads for a learner and builds the sort key for Chinese headwords. LearnerOrder
 * gets each head's list rank from ListRanks and builds one OrderKey per head with KeyOf. It then
 * lets PlaceFormsAfterUnranked rewrite the keys of forms whose base is unranked, and sorts. Every
 * key carries its head's index, so the result is a permutation of the input indices. ChineseOrder
 * works on its own and only fills a ChineseKey from the counts.
 */
#include "tools/dictbuild/HeadwordOrder.h"

#include <algorithm>
#include <array>
#include <limits>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "tools/dictbuild/EntryMarkup.h"
#include "tools/dictbuild/LineKinds.h"
#include "tools/dictbuild/Text.h"

namespace enci {
namespace {

using Head = EnglishBuilder::Head;
using Kind = EnglishBuilder::Kind;

// A rank for a word the lists do not rank but the exam lists, Collins or Oxford mark.
std::int64_t MarkedRank(const EcdictEntry& e) {
  std::int64_t r = 0;
  // take keeps the smallest nonzero rank seen, and r stays 0 when no mark applies. Example:
  // Collins 3 stars (12000) and tag cet4 (6000) give 6000.
  auto take = [&r](std::int64_t v) { r = r == 0 ? v : std::min(r, v); };
  if (e.oxford) take(5000);
  static const std::int64_t byStars[] = {0, 30000, 20000, 12000, 6000, 3000};
  // Star counts above 5 are clamped to index 5.
  if (e.collins > 0) take(byStars[std::min(e.collins, 5)]);
  static const std::pair<std::string_view, std::int64_t> byTag[] = {
      {"zk", 3000},  {"gk", 5000},     {"cet4", 6000},   {"cet6", 9000},
      {"ky", 10000}, {"toefl", 12000}, {"ielts", 12000}, {"gre", 15000}};
  std::size_t start = 0;
  const std::string_view tags = e.tags;
  // Tags are split on single spaces; an empty token from a double space matches no entry.
  while (start < tags.size()) {
    auto end = tags.find(' ', start);
    if (end == std::string_view::npos) end = tags.size();
    for (const auto& [tag, rank] : byTag) {
      if (tags.substr(start, end - start) == tag) take(rank);
    }
    start = end + 1;
  }
  return r;
}

constexpr double kNone = std::numeric_limits<double>::infinity();

// Each head's rank by the lists (kNone: none); a form right after its word, unless the lists
// rank it higher on its own.
std::vector<double> ListRanks(const std::vector<Head>& heads) {
  std::vector<double> own(heads.size(), kNone);
  std::unordered_map<std::string, double> byTitle;
  for (std::size_t i = 0; i < heads.size(); ++i) {
    const Head& h = heads[i];
    if (h.ec == nullptr || h.kind != Kind::Word) continue;
    // A word with no positive list rank falls back on its marks. Only ranked words enter byTitle,
    // and emplace keeps the first rank for a repeated title.
    auto r = MinRank(*h.ec);
    if (r <= 0) r = MarkedRank(*h.ec);
    if (r > 0) {
      own[i] = static_cast<double>(r);
      byTitle.emplace(h.title, own[i]);
    }
  }
  // This second pass needs byTitle complete. A form whose base ranks 1200 gets 1200.5, so it sorts
  // just after its base and before rank 1201, unless its own rank is already smaller.
  std::vector<double> rank = own;
  for (std::size_t i = 0; i < heads.size(); ++i) {
    if (heads[i].kind != Kind::Word) continue;
    for (const auto& [base, kinds] : heads[i].of) {
      const auto it = byTitle.find(base);
      if (it != byTitle.end()) rank[i] = std::min(rank[i], it->second + 0.5);
    }
  }
  return rank;
}

struct OrderKey {
  int tier;
  double rank;
  int wordnet;         // 0 when WordNet has it
  std::int64_t worth;  // more senses or lines first (negated)
  std::size_t length;
  std::string alpha;  // case-insensitive, lower case first of the same letters
  int follows = 0;    // 1 for a form placed after its word
  std::string own;    // a form's own alpha
  std::size_t index;
  bool operator<(const OrderKey& o) const {
    return std::tie(tier, rank, wordnet, worth, length, alpha, follows, own, index) <
           std::tie(o.tier, o.rank, o.wordnet, o.worth, o.length, o.alpha, o.follows, o.own,
                    o.index);
  }
};

// The key of heads[i]: ranked words first, then the unranked words and phrases by their
// senses and length, names and abbreviations by their lines, the rest last.
OrderKey KeyOf(const Head& h, std::size_t i, double rank) {
  // alpha is the lower-cased title, a '\0', then the title with ASCII case swapped. "apple" and
  // "Apple" tie on the first part, then "APPLE" < "aPPLE" puts the lower-case one first. The '\0'
  // lets a shorter title win before the swapped parts are compared.
  OrderKey k{0, 0, h.lemmas.empty() ? 1 : 0, 0, 0, AsciiLower(h.title), 0, {}, i};
  k.alpha.push_back('\0');
  for (char c : h.title) {
    k.alpha.push_back(c >= 'a' && c <= 'z'   ? static_cast<char>(c - 32)
                      : c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32)
                                             : c);
  }
  std::int64_t senses = 0;
  for (const Lemma* l : h.lemmas) senses += static_cast<std::int64_t>(l->synsets.size());
  const bool phrase = h.title.find(' ') != std::string::npos;
  switch (h.kind) {
    case Kind::Word:
      // A phrase never uses its rank; tiers 1 and 2 put more senses first, then the shorter title.
      if (!phrase && rank != kNone) {
        k.tier = 0;
        k.rank = rank;
      } else {
        k.tier = phrase ? 2 : 1;
        k.worth = -senses;
        k.length = h.title.size();
      }
      break;
    case Kind::Abbreviation:
    case Kind::Name: {
      // Reads h.ec, so these kinds need it set. Rank and length stay 0, so worth (more nonblank
      // lines first) and then alpha decide.
      k.tier = 3;
      std::int64_t lines = 0;
      for (const auto& l : SourceLines(h.ec->translation)) lines += TrimLine(l).empty() ? 0 : 1;
      k.worth = -lines;
      break;
    }
    case Kind::Misspelling:
    case Kind::WebOnly:
    case Kind::Fragment:
      k.tier = 4;
      break;
  }
  return k;
}

// A form of a word no list ranks goes right after that word too.
void PlaceFormsAfterUnranked(const std::vector<Head>& heads, std::vector<OrderKey>& keys) {
  // Only tier-1 heads that are not forms themselves can be bases, so a form of a form is not
  // placed.
  std::unordered_map<std::string, std::size_t> unranked;
  for (std::size_t i = 0; i < heads.size(); ++i) {
    if (keys[i].tier == 1 && heads[i].of.empty()) unranked.emplace(heads[i].title, i);
  }
  for (std::size_t i = 0; i < heads.size(); ++i) {
    if (keys[i].tier != 1) continue;
    for (const auto& [base, kinds] : heads[i].of) {
      const auto it = unranked.find(base);
      if (it == unranked.end()) continue;
      // The form takes the base's fields up to alpha, so it ties with the base until follows puts
      // it just after. Own then orders several forms of one base. Only the first matching base in
      // of is used.
      const OrderKey& b = keys[it->second];
      keys[i].own = std::move(keys[i].alpha);
      keys[i].wordnet = b.wordnet;
      keys[i].worth = b.worth;
      keys[i].length = b.length;
      keys[i].alpha = b.alpha;
      keys[i].follows = 1;
      break;
    }
  }
}

}  // namespace

std::int64_t MinRank(const EcdictEntry& e) {
  // Ranks of zero or less count as absent: frq 800 and bnc 1200 give 800, while frq 0 and bnc 1200
  // give 1200.
  if (e.frq > 0 && e.bnc > 0) return std::min(e.frq, e.bnc);
  return e.frq > 0 ? e.frq : e.bnc;
}

bool LowerLetters(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

std::vector<std::size_t> LearnerOrder(const std::vector<Head>& heads) {
  const std::vector<double> rank = ListRanks(heads);
  std::vector<OrderKey> keys;
  keys.reserve(heads.size());
  for (std::size_t i = 0; i < heads.size(); ++i) keys.push_back(KeyOf(heads[i], i, rank[i]));
  // Runs only after every key exists, since it copies a base's finished key. Because index is the
  // last field, no two keys are equal and the sort result is fixed.
  PlaceFormsAfterUnranked(heads, keys);
  std::sort(keys.begin(), keys.end());
  std::vector<std::size_t> order;
  order.reserve(keys.size());
  for (const auto& k : keys) order.push_back(k.index);
  return order;
}

ChineseKey ChineseOrder(const std::string& title, const std::vector<std::string>& simplified,
                        const WordCounts& counts) {
  ChineseKey key;
  key.length = Utf8Chars(title).size();
  const auto own = counts.find(title);
  // A title counted as 0 is treated as uncounted and falls through to its simplified forms.
  if (own != counts.end() && own->second > 0) {
    key.tier = 0;
    key.count = own->second;
    return key;
  }
  // A traditional headword takes the largest count among its simplified forms: counts 40 and 75
  // give tier 1 with count 75.
  for (const auto& s : simplified) {
    const auto it = counts.find(s);
    if (it != counts.end()) key.count = std::max(key.count, it->second);
  }
  if (key.count > 0) {
    key.tier = 1;
    return key;
  }
  // Tiers 2 and 3 keep count 0, so only length orders heads within them.
  key.tier = simplified.empty() ? 2 : 3;
  return key;
}

}  // namespace enci
