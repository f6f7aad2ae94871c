#include "tools/dictbuild/PartOfSpeech.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "tools/dictbuild/Text.h"

namespace enci {
namespace {

// A JavaScript string literal or bare key at text[i]; moves i past it.
std::string Key(const std::string& text, std::size_t& i) {
  std::string out;
  const char quote = text[i];
  if (quote == '\'' || quote == '"') {
    for (++i; i < text.size() && text[i] != quote; ++i) {
      if (text[i] == '\\' && i + 1 < text.size()) ++i;
      out.push_back(text[i]);
    }
    ++i;
    return out;
  }
  while (i < text.size() && text[i] != ':') out.push_back(text[i++]);
  return out;
}

// A tag that names several ("JJ|IN") counts as its first; IN is a preposition or a
// subordinating conjunction, a determiner reads as an adjective or a pronoun in the lines.
std::vector<WordClass> ClassesOfTag(std::string tag) {
  tag = tag.substr(0, tag.find('|'));
  using W = WordClass;
  if (tag == "NN" || tag == "NNS" || tag == "NNP" || tag == "NNPS") return {W::Noun};
  if (tag == "MD") return {W::Aux, W::Verb};
  if (tag.rfind("VB", 0) == 0) return {W::Verb};
  if (tag.rfind("JJ", 0) == 0) return {W::Adj};
  if (tag.rfind("RB", 0) == 0 || tag == "WRB") return {W::Adv};
  if (tag == "RP") return {W::Adv, W::Prep};
  if (tag == "IN") return {W::Prep, W::Conj};
  if (tag == "TO") return {W::Prep};
  if (tag == "CC") return {W::Conj};
  if (tag == "DT" || tag == "PDT") return {W::Det, W::Adj, W::Pron};
  if (tag == "WDT") return {W::Pron, W::Det};
  if (tag == "PRP" || tag == "WP" || tag == "EX") return {W::Pron};
  if (tag == "PRP$" || tag == "WP$") return {W::Pron, W::Adj};
  if (tag == "UH") return {W::Interj};
  if (tag == "CD") return {W::Num};
  return {};
}

}  // namespace

WordClass ClassOfLabel(std::string_view label) {
  using W = WordClass;
  static const std::pair<std::string_view, W> labels[] = {
      {"n.", W::Noun},  {"v.", W::Verb},     {"vt.", W::Verb},       {"vi.", W::Verb},
      {"aux.", W::Aux}, {"a.", W::Adj},      {"adj.", W::Adj},       {"ad.", W::Adv},
      {"adv.", W::Adv}, {"prep.", W::Prep},  {"conj.", W::Conj},     {"pron.", W::Pron},
      {"art.", W::Det}, {"int.", W::Interj}, {"interj.", W::Interj}, {"num.", W::Num}};
  for (const auto& [name, c] : labels) {
    if (label == name) return c;
  }
  return W::None;
}

WordClass ClassOfPos(Pos p) {
  switch (p) {
    case Pos::Noun:
      return WordClass::Noun;
    case Pos::Verb:
      return WordClass::Verb;
    case Pos::Adj:
      return WordClass::Adj;
    case Pos::Adv:
      return WordClass::Adv;
  }
  return WordClass::None;
}

TagLexicon ReadTagLexicon(const std::filesystem::path& libFolder) {
  // tags.js: an array of tag names; words.js: word -> an index into it, or a list of them.
  const std::string tagsText = ReadAll(libFolder / "tags.js");
  std::vector<std::string> names;
  for (std::size_t i = tagsText.find('['); i != std::string::npos && i < tagsText.size(); ++i) {
    if (tagsText[i] == '\'' || tagsText[i] == '"') {
      names.push_back(Key(tagsText, i));
      --i;
    } else if (tagsText[i] == ']') {
      break;
    }
  }
  const std::string text = ReadAll(libFolder / "words.js");
  const std::size_t open = text.find("words = {");
  if (names.empty() || open == std::string::npos) {
    throw std::runtime_error("cannot read the tag lexicon in " + libFolder.string());
  }
  TagLexicon out;
  std::size_t i = open + 9;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\n' || text[i] == '\r')) ++i;
    if (i >= text.size() || text[i] == '}') break;
    std::string word = Key(text, i);
    if (i >= text.size() || text[i] != ':') break;
    ++i;
    std::vector<std::string> tags;
    const std::size_t list = text.find_first_not_of(' ', i);
    const bool several = list != std::string::npos && text[list] == '[';
    const std::size_t end = text.find_first_of(",\n}", several ? text.find(']', list) : i);
    for (std::size_t p = i; p < end && p < text.size(); ++p) {
      if (text[p] < '0' || text[p] > '9') continue;
      std::size_t n = 0;
      while (p < end && text[p] >= '0' && text[p] <= '9') n = n * 10 + (text[p++] - '0');
      if (n < names.size()) tags.push_back(names[n]);
    }
    out[std::move(word)] = std::move(tags);
    i = end == std::string::npos ? text.size() : end + 1;
  }
  return out;
}

SenseTagCounts ReadSenseTagCounts(const std::filesystem::path& indexSense) {
  std::ifstream in(indexSense, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + indexSense.string());
  SenseTagCounts out;
  std::string line;
  while (std::getline(in, line)) {
    // lemma%ss_type:... offset sense_number tag_cnt
    const auto pct = line.find('%');
    const auto last = line.rfind(' ');
    if (pct == std::string::npos || last == std::string::npos || pct + 1 >= line.size()) continue;
    static const char kinds[] = "nvars";
    const int type = line[pct + 1] - '1';
    if (type < 0 || type > 4) continue;
    const char p = type == 4 ? 'a' : kinds[type];
    // Bounded, so that no sum of a malformed file overflows.
    const long count = std::clamp(std::strtol(line.c_str() + last + 1, nullptr, 10), 0L, 1L << 30);
    out[line.substr(0, pct) + '#' + p] += count;
  }
  return out;
}

std::vector<WordClass> PosRanking::Order(const std::string& word) const {
  std::vector<WordClass> out;
  auto add = [&out](WordClass c) {
    if (std::find(out.begin(), out.end(), c) == out.end()) out.push_back(c);
  };
  auto found = tags_.find(word);
  if (found == tags_.end()) found = tags_.find(AsciiLower(word));
  if (found != tags_.end() && !found->second.empty()) {
    for (WordClass c : ClassesOfTag(found->second.front())) add(c);
  }
  std::string lemma = AsciiLower(word);
  std::replace(lemma.begin(), lemma.end(), ' ', '_');
  std::vector<std::pair<long, WordClass>> counted;
  for (Pos p : {Pos::Noun, Pos::Verb, Pos::Adj, Pos::Adv}) {
    const auto it = counts_.find(lemma + '#' + static_cast<char>(p));
    if (it != counts_.end() && it->second > 0) counted.emplace_back(it->second, ClassOfPos(p));
  }
  std::stable_sort(counted.begin(), counted.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  for (const auto& [n, c] : counted) add(c);
  if (found != tags_.end()) {
    for (const auto& tag : found->second) {
      for (WordClass c : ClassesOfTag(tag)) add(c);
    }
  }
  return out;
}

bool PosRanking::Commoner(const std::string& word, WordClass a, WordClass b) const {
  const auto order = Order(word);
  if (RankIn(order, a) >= RankIn(order, b)) return false;
  // WordNet counts only nouns, verbs, adjectives and adverbs: "can" the auxiliary is no
  // rarer than "can" the verb for it.
  auto counted = [](WordClass c) {
    return c == WordClass::Noun || c == WordClass::Verb || c == WordClass::Adj ||
           c == WordClass::Adv;
  };
  return !counted(a) || !counted(b) || Count(word, b) <= Count(word, a);
}

long PosRanking::Count(const std::string& word, WordClass c) const {
  char p = 0;
  for (Pos q : {Pos::Noun, Pos::Verb, Pos::Adj, Pos::Adv}) {
    if (ClassOfPos(q) == c) p = static_cast<char>(q);
  }
  if (p == 0) return 0;
  std::string lemma = AsciiLower(word);
  std::replace(lemma.begin(), lemma.end(), ' ', '_');
  const auto it = counts_.find(lemma + '#' + p);
  return it == counts_.end() ? 0 : it->second;
}

std::size_t RankIn(const std::vector<WordClass>& order, WordClass c) {
  return static_cast<std::size_t>(std::find(order.begin(), order.end(), c) - order.begin());
}

}  // namespace enci
