#include <algorithm>
#include <map>
#include <set>
#include <tuple>
#include <unordered_set>
#include <utility>

#include "tools/dictbuild/EnglishEntries.h"
#include "tools/dictbuild/EntryMarkup.h"
#include "tools/dictbuild/Text.h"

namespace enci {

namespace {

using Head = EnglishBuilder::Head;
using Equivalent = EnglishBuilder::Equivalent;

// The main reading, the one with the most senses, before rare ones (跑 páo "to paw"
// after pǎo "to run"), names last.
std::vector<std::size_t> MainReadingFirst(const std::vector<std::size_t>& readings,
                                          const std::vector<CedictEntry>& cedict) {
  std::vector<std::size_t> order = readings;
  std::stable_sort(order.begin(), order.end(), [&cedict](std::size_t a, std::size_t b) {
    const CedictEntry& x = cedict[a];
    const CedictEntry& y = cedict[b];
    const bool xn = !x.pinyin.empty() && x.pinyin[0] >= 'A' && x.pinyin[0] <= 'Z';
    const bool yn = !y.pinyin.empty() && y.pinyin[0] >= 'A' && y.pinyin[0] <= 'Z';
    return xn != yn ? yn : x.senses.size() > y.senses.size();
  });
  return order;
}

// Words in common use before rare, dialect and variant spellings ("larn" after learn and
// study), each group most precise first. Phrases carry no frequency ranks: not rare for that.
void SortCommonFirst(std::vector<std::pair<std::size_t, Equivalent>>& list,
                     const std::vector<Head>& heads) {
  auto rare = [&heads](std::size_t h) {
    const EcdictEntry* ec = heads[h].ec;
    if (heads[h].title.find(' ') != std::string::npos) return false;
    if (ec == nullptr || !CommonWord(*ec)) return true;
    const auto lines = SourceLines(ec->translation);
    return !lines.empty() && SplitLabel(lines.front()).second.rfind("(=", 0) == 0;
  };
  std::sort(list.begin(), list.end(), [&heads, &rare](const auto& a, const auto& b) {
    const bool ra = rare(a.first);
    const bool rb = rare(b.first);
    if (ra != rb) return rb;
    if (a.second.score != b.second.score) return a.second.score < b.second.score;
    return AsciiLower(heads[a.first].title) < AsciiLower(heads[b.first].title);
  });
}

// The part of speech the gloss names ("to ..." a verb), its commonest if several.
const Lemma* GlossedLemma(const Head& head, const Equivalent& f) {
  const Lemma* pick = nullptr;
  for (const Lemma* l : head.lemmas) {
    const bool verb = l->pos == Pos::Verb;
    if (f.verb >= 0 && verb != (f.verb == 1)) continue;
    if (pick == nullptr || l->synsets.size() > pick->synsets.size()) pick = l;
  }
  if (pick == nullptr && !head.lemmas.empty()) pick = head.lemmas.front();
  return pick;
}

// The headword written as the sense writes it: China, not china.
std::string Shown(const Head& head, const Synset* sense) {
  if (sense != nullptr) {
    const std::string lower = AsciiLower(head.title);
    for (const auto& w : sense->words) {
      if (AsciiLower(Blanks(w)) == lower) return Blanks(w);
    }
  }
  return head.title;
}

// The label and text of the headword's ECDICT translation line that names the Chinese word,
// standing for a sense.
std::string NamedLine(const Head& head, int ecLine) {
  std::string nameLine;
  int n = 0;
  for (const auto& l : SourceLines(head.ec->translation)) {
    const auto [label, text] = SplitLabel(l);
    if (label.empty() || label[0] == '[') continue;
    if (n++ == ecLine) {
      nameLine = l;
      break;
    }
  }
  std::string line;
  const auto [label, text] = SplitLabel(nameLine);
  if (!label.empty()) line.append(" ").append(Span("pos", EscapeText(label)));
  if (!text.empty() && GbkEncodable(text)) {
    line.append(" ").append(Span("pd", EscapeText(Shorten(text))));
  }
  return line;
}

}  // namespace

std::map<std::size_t, Equivalent> EnglishBuilder::EquivalentsFound(
    const std::string& simp, const std::vector<std::size_t>& readings,
    const std::vector<SenseUse>& uses) const {
  std::map<std::size_t, Equivalent> found;
  const std::vector<std::size_t> order = MainReadingFirst(readings, data_.cedict);
  for (std::size_t r = 0; r < order.size(); ++r) {
    const auto& senses = data_.cedict[order[r]].senses;
    for (std::size_t s = 0; s < senses.size(); ++s) {
      const auto cut = CutSense(senses[s]);
      for (std::size_t k = 0; k < cut.size(); ++k) {
        // Only a word WordNet writes the same way: "me" is not ME (Maine); single
        // letters ("I") name elements and letters there, not pronouns.
        if (cut[k].text.size() < 2) continue;
        const auto it = accepted_.find(AsciiLower(cut[k].text));
        if (it == accepted_.end() || !Writes((*heads_)[it->second], cut[k].text)) continue;
        const int score = static_cast<int>(std::min<std::size_t>(r, 3)) * 4 +
                          static_cast<int>(std::min<std::size_t>(s, 6)) * 3 +
                          static_cast<int>(std::min<std::size_t>(k, 6)) * 2 +
                          (cut[k].noted ? 3 : 0) + (cut[k].marked ? 12 : 0);
        Equivalent& f = found[it->second];
        if (score < f.score) {
          f.score = score;
          f.verb = cut[k].verb ? 1 : 0;
          f.gloss = cut[k].text;
        }
      }
    }
  }
  const auto named = ecNames_.find(simp);
  if (named != ecNames_.end()) {
    for (const auto& n : named->second) {
      Equivalent& f = found[n.head];
      if (f.ecLine < 0 || n.score < f.ecScore) {
        f.ecScore = n.score;
        f.ecLine = n.line;
      }
      f.score = std::min(f.score, n.score);
    }
  }
  for (const auto& u : uses) {
    Equivalent& f = found[u.head];
    f.score = std::min(f.score, 10 + u.position * 2 + std::min(u.number - 1, 8));
  }
  return found;
}

// The first sense glossed first with this word, in that part of speech if it has one; else
// the first of the part of speech's senses that writes the word as the gloss does (China the
// country), else its first.
const Synset* EnglishBuilder::EquivalentSense(std::size_t head, const Equivalent& f,
                                              const Lemma* pick,
                                              const std::vector<SenseUse>& uses) const {
  const Synset* sense = nullptr;
  int best = 0;
  for (const auto& u : uses) {
    const Synset* s = u.head == head ? FindSynset(u.synset) : nullptr;
    if (s == nullptr) continue;
    const int value =
        (pick != nullptr && s->pos != pick->pos ? 1000 : 0) + u.position * 20 + u.number;
    if (sense == nullptr || value < best) {
      sense = s;
      best = value;
    }
  }
  if (sense == nullptr && pick != nullptr) {
    for (auto key : pick->synsets) {
      const Synset* s = FindSynset(key);
      if (s == nullptr) continue;
      if (sense == nullptr) sense = s;
      if (std::find_if(s->words.begin(), s->words.end(), [&f](const std::string& w) {
            return Blanks(w) == f.gloss;
          }) != s->words.end()) {
        sense = s;
        break;
      }
    }
  }
  return sense;
}

std::string EnglishBuilder::Equivalents(const std::string& simp,
                                        const std::vector<std::size_t>& readings) const {
  if (heads_ == nullptr) return {};
  static const std::vector<SenseUse> kNoUses;
  const auto usesFound = senseUses_.find(simp);
  const auto& uses = usesFound == senseUses_.end() ? kNoUses : usesFound->second;
  const std::map<std::size_t, Equivalent> found = EquivalentsFound(simp, readings, uses);
  std::vector<std::pair<std::size_t, Equivalent>> list(found.begin(), found.end());
  const auto& heads = *heads_;
  SortCommonFirst(list, heads);
  std::string out;
  for (std::size_t i = 0; i < list.size() && i < kMaxEquivalents; ++i) {
    const Head& head = heads[list[i].first];
    const Equivalent& f = list[i].second;
    const Synset* sense = EquivalentSense(list[i].first, f, GlossedLemma(head, f), uses);
    std::string line = Span("pw", EscapeText(Shown(head, sense)));
    if (sense == nullptr && f.ecLine >= 0 && head.ec != nullptr) {
      line += NamedLine(head, f.ecLine);
    } else if (sense != nullptr) {
      line.append(" ").append(Span("pos", PosLabel(sense->pos)));
      if (GbkEncodable(sense->definition)) {
        line.append(" ").append(Span("pd", EscapeText(sense->definition)));
      }
    }
    out += Div("phr", line);
  }
  if (out.empty()) return out;
  return Div("sect", "英文释义") + out;
}

bool EnglishBuilder::Writes(const Head& head, const std::string& text) const {
  for (const Lemma* l : head.lemmas) {
    for (auto key : l->synsets) {
      const Synset* s = FindSynset(key);
      if (s == nullptr) continue;
      for (const auto& w : s->words) {
        if (Blanks(w) == text) return true;
      }
    }
  }
  return false;
}

}  // namespace enci
