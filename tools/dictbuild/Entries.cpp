#include "tools/dictbuild/Entries.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "tools/dictbuild/ChineseEntries.h"
#include "tools/dictbuild/EnglishEntries.h"
#include "tools/dictbuild/EntryMarkup.h"
#include "tools/dictbuild/HeadwordOrder.h"
#include "tools/dictbuild/Text.h"
#include "tools/dictbuild/Translations.h"

namespace enci {

// The order of an English entry's sections.
std::string EnglishBuilder::Entry(const Head& head, const std::vector<Head>& heads) {
  std::string e;
  if (!head.meant.empty()) e += Div("formof", "您要找的是不是：" + Link(head.meant));
  e += Pronunciation(head);
  e += FormOf(head);
  e += Tags(head);
  e += TranslationLines(head);
  e += Senses(head, static_cast<std::size_t>(&head - heads.data()));
  e += SynonymsAndAntonyms(head);
  e += Forms(head);
  e += Usage(head);
  e += Phrases(head, heads);
  e += Resemble(head);
  e += Roots(head);
  e += NetLines(head);
  return e;
}

namespace {

constexpr int kMaxSuggestRank = 50000;

// Words of letters that the frequency lists rank among the commonest: what a misspelling
// is most likely meant for. 0 for the rest.
std::int64_t OwnRank(const EnglishBuilder::Head& h) {
  // A slip of another word is never the word offered (begining, ranked past 30000).
  if (h.ec == nullptr || h.title.size() < 2 || h.kind != EnglishBuilder::Kind::Word ||
      !h.meant.empty()) {
    return 0;
  }
  for (char c : h.title) {
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == ' ')) return 0;
  }
  const int frq = h.ec->frq > 0 ? h.ec->frq : kMaxSuggestRank + 1;
  const int bnc = h.ec->bnc > 0 ? h.ec->bnc : kMaxSuggestRank + 1;
  const int rank = std::min(frq, bnc);
  return rank <= kMaxSuggestRank ? rank : 0;
}

// A word form the lists do not rank (occurred, believing) ranks as its word does.
std::vector<std::int64_t> SuggestRanks(const std::vector<EnglishBuilder::Head>& heads) {
  std::vector<std::int64_t> ranks(heads.size());
  std::unordered_map<std::string, std::int64_t> byTitle;
  for (std::size_t i = 0; i < heads.size(); ++i) {
    ranks[i] = OwnRank(heads[i]);
    if (ranks[i] > 0) byTitle.emplace(heads[i].title, ranks[i]);
  }
  for (std::size_t i = 0; i < heads.size(); ++i) {
    if (ranks[i] > 0 ||
        heads[i].title.find_first_not_of("abcdefghijklmnopqrstuvwxyz") != std::string::npos) {
      continue;
    }
    for (const auto& [base, kinds] : heads[i].of) {
      const auto it = byTitle.find(base);
      if (it != byTitle.end() && (ranks[i] == 0 || it->second < ranks[i])) ranks[i] = it->second;
    }
  }
  return ranks;
}

}  // namespace

std::vector<Row> BuildRows(const SourceData& data, Counts& counts) {
  const TranslationIndex index(data.cedict);
  EnglishBuilder english(data, index, counts);
  auto heads = english.Heads();
  // Ids follow this order and the search lists rows by id: the word a learner most likely
  // means first.
  {
    std::vector<EnglishBuilder::Head> sorted;
    sorted.reserve(heads.size());
    for (std::size_t i : LearnerOrder(heads)) sorted.push_back(std::move(heads[i]));
    heads = std::move(sorted);
  }
  english.IndexPhrases(heads);

  std::vector<Row> rows;
  std::unordered_set<std::string> englishLower;
  for (std::size_t i = 0; i < heads.size(); ++i) {
    const auto& h = heads[i];
    if (h.kind == EnglishBuilder::Kind::Fragment) continue;
    if (!GbkEncodable(h.title) || UnsafeTitle(h.title)) {
      ++counts.skippedHeadwords;
      continue;
    }
    englishLower.insert(AsciiLower(h.title));
    english.Accept(heads, i);
  }
  const auto suggestRanks = SuggestRanks(heads);
  for (std::size_t i = 0; i < heads.size(); ++i) {
    const auto& h = heads[i];
    if (h.kind == EnglishBuilder::Kind::Fragment) continue;
    if (!GbkEncodable(h.title) || UnsafeTitle(h.title)) continue;
    rows.push_back({h.title, english.Entry(h, heads), suggestRanks[i]});
    ++counts.english;
  }

  for (auto& row : ChineseRows(data, english, englishLower, counts)) rows.push_back(std::move(row));
  return rows;
}

}  // namespace enci
