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

// The sentence patterns of WordNet's verb frames, numbered from 1.
const char* const kFrames[] = {"Something ----s",
                               "Somebody ----s",
                               "It is ----ing",
                               "Something is ----ing PP",
                               "Something ----s something Adjective/Noun",
                               "Something ----s Adjective/Noun",
                               "Somebody ----s Adjective",
                               "Somebody ----s something",
                               "Somebody ----s somebody",
                               "Something ----s somebody",
                               "Something ----s something",
                               "Something ----s to somebody",
                               "Somebody ----s on something",
                               "Somebody ----s somebody something",
                               "Somebody ----s something to somebody",
                               "Somebody ----s something from somebody",
                               "Somebody ----s somebody with something",
                               "Somebody ----s somebody of something",
                               "Somebody ----s something on somebody",
                               "Somebody ----s somebody PP",
                               "Somebody ----s something PP",
                               "Somebody ----s PP",
                               "Somebody's (body part) ----s",
                               "Somebody ----s somebody to INFINITIVE",
                               "Somebody ----s somebody INFINITIVE",
                               "Somebody ----s that CLAUSE",
                               "Somebody ----s to somebody",
                               "Somebody ----s to INFINITIVE",
                               "Somebody ----s whether INFINITIVE",
                               "Somebody ----s somebody into V-ing something",
                               "Somebody ----s something with something",
                               "Somebody ----s INFINITIVE",
                               "Somebody ----s VERB-ing",
                               "It ----s that CLAUSE",
                               "Something ----s INFINITIVE"};

}  // namespace

std::string EnglishBuilder::Forms(const Head& head) const {
  std::string items;
  char last = 0;
  for (const auto& [kind, form] : head.forms) {
    if (!GbkEncodable(form) || UnsafeTitle(form)) {
      ++counts_.droppedTexts;
      continue;
    }
    if (kind == last) {
      items += ", ";
    } else {
      if (!items.empty()) items += " ";
      items += Span("fl", FormName(kind)) + " ";
    }
    items += Link(form);
    last = kind;
  }
  if (items.empty()) return {};
  return Div("sect", "词形变化") + Div("forms", items);
}

std::string EnglishBuilder::Usage(const Head& head) const {
  for (const Lemma* l : head.lemmas) {
    if (l->pos != Pos::Verb) continue;
    std::vector<int> frames;
    for (auto key : l->synsets) {
      const Synset* s = FindSynset(key);
      if (s == nullptr) continue;
      const int self = WordNumber(*s, l->lemma);
      for (const auto& [frame, word] : s->frames) {
        if ((word == 0 || word == self) && frame >= 1 && frame <= 35 &&
            std::find(frames.begin(), frames.end(), frame) == frames.end()) {
          frames.push_back(frame);
        }
      }
    }
    if (frames.empty()) return {};
    const VerbForms v = VerbFormsOf(head.title, data_.exceptions);
    const std::string third = v.third.empty() ? head.title : v.third;
    const std::string ing = v.presentParticiple.empty() ? head.title : v.presentParticiple;
    std::string out = Div("sect", "用法");
    for (std::size_t i = 0; i < frames.size() && i < kMaxFrames; ++i) {
      std::string text = kFrames[frames[i] - 1];
      text = ReplaceAll(text, "----ing", ing);
      text = ReplaceAll(text, "----s", third);
      out += Div("usage", EscapeText(text));
    }
    return out;
  }
  return {};
}

std::string EnglishBuilder::Phrases(const Head& head, const std::vector<Head>& heads) const {
  if (head.title.find(' ') != std::string::npos) return {};
  const std::string lower = AsciiLower(head.title);
  const auto it = phrasesByWord_.find(lower);
  if (it == phrasesByWord_.end()) return {};
  std::vector<std::size_t> list = it->second;
  auto key = [&](std::size_t h) {
    const std::string& t = heads[h].title;
    const bool leading = AsciiLower(t).rfind(lower + " ", 0) == 0;
    const auto words = std::count(t.begin(), t.end(), ' ');
    return std::make_tuple(!leading, words, t.size(), t);
  };
  const std::size_t n = std::min(kMaxPhrases, list.size());
  std::partial_sort(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(n), list.end(),
                    [&](std::size_t a, std::size_t b) { return key(a) < key(b); });
  std::string out;
  for (std::size_t i = 0; i < n; ++i) {
    const Head& p = heads[list[i]];
    std::string gloss;
    bool verbOnly = true;
    for (const Lemma* l : p.lemmas) verbOnly = verbOnly && l->pos == Pos::Verb;
    std::string own;
    if (p.ec != nullptr) {
      // Its first translation line; a web one only when it has no other.
      for (const auto& l : SourceLines(p.ec->translation)) {
        if (own.empty() || !IsNetLine(l)) own = Shorten(SplitLabel(l).second);
        if (!IsNetLine(l)) break;
      }
    }
    auto zh = own.empty() || !GbkEncodable(own) ? Chinese(p.title, verbOnly, 2)
                                                : std::vector<std::string>{own};
    if (!zh.empty()) {
      gloss = Span("zh", EscapeText(Join(zh, "；")));
    } else if (!p.lemmas.empty() && !p.lemmas.front()->synsets.empty()) {
      if (const Synset* s = FindSynset(p.lemmas.front()->synsets.front())) {
        const std::string d = Shorten(s->definition);
        if (GbkEncodable(d)) gloss = Span("pd", EscapeText(d));
      }
    }
    out += Div("phr", Span("pw", EscapeText(p.title)) +
                          (gloss.empty() ? std::string() : std::string(" ") + gloss));
  }
  return Div("sect", "词组") + out;
}

}  // namespace enci
