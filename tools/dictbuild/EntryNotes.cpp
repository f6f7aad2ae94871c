#include <algorithm>
#include <set>

#include "tools/dictbuild/EnglishEntries.h"
#include "tools/dictbuild/EntryMarkup.h"
#include "tools/dictbuild/Text.h"

namespace enci {
namespace {

constexpr std::size_t kMaxRootExamples = 8;

const char* KindName(const std::string& kind) {
  if (kind == "root") return "词根";
  if (kind == "prefix") return "前缀";
  if (kind == "noun-forming suffix") return "名词后缀";
  if (kind == "adjective-forming suffix") return "形容词后缀";
  if (kind == "verb-forming suffix") return "动词后缀";
  if (kind == "adverb-forming suffix") return "副词后缀";
  if (kind == "adjective- and noun-forming suffix") return "形容词、名词后缀";
  return nullptr;
}

const char* OriginName(const std::string& origin) {
  if (origin == "Latin") return "拉丁语";
  if (origin == "Greek") return "希腊语";
  if (origin == "Latin and Greek") return "拉丁语和希腊语";
  if (origin == "Old English") return "古英语";
  if (origin == "Middle English") return "中古英语";
  return nullptr;
}

// The frequency band the tags line shows: 0 for the top 1000 ... 6 for none.
int Band(const EcdictEntry* e) {
  if (e == nullptr) return 6;
  const int rank = e->frq > 0 && (e->bnc <= 0 || e->frq < e->bnc) ? e->frq : e->bnc;
  if (rank <= 0) return 6;
  const int limits[] = {1000, 2000, 5000, 10000, 20000, 50000};
  for (int b = 0; b < 6; ++b) {
    if (rank <= limits[b]) return b;
  }
  return 6;
}

}  // namespace

void EnglishBuilder::IndexNotes() {
  for (std::size_t g = 0; g < data_.resemble.size(); ++g) {
    for (const auto& w : data_.resemble[g].words) {
      auto& list = groupsByWord_[w];
      if (std::find(list.begin(), list.end(), g) == list.end()) list.push_back(g);
    }
  }
  for (std::size_t r = 0; r < data_.roots.size(); ++r) {
    for (const auto& w : data_.roots[r].examples) {
      auto& list = rootsByWord_[w];
      if (std::find(list.begin(), list.end(), r) == list.end()) list.push_back(r);
    }
  }
}

// A word of the dictionary as a link, else as text.
std::string EnglishBuilder::WordLink(const std::string& word) const {
  if (UnsafeTitle(word) || !accepted_.count(AsciiLower(word))) return EscapeText(word);
  return Link(word);
}

std::string EnglishBuilder::Resemble(const Head& head) const {
  const auto found = groupsByWord_.find(head.title);
  if (found == groupsByWord_.end() || head.alias) return {};
  std::string out;
  std::set<std::vector<std::string>> shown;  // a group the file gives twice, once
  for (std::size_t g : found->second) {
    const ResembleGroup& group = data_.resemble[g];
    if (!shown.insert(group.words).second) continue;
    std::string words;
    for (const auto& w : group.words) {
      if (!GbkEncodable(w)) {
        ++counts_.droppedTexts;
        continue;
      }
      if (!words.empty()) words += ", ";
      words += w == head.title ? Span("pw", EscapeText(w)) : WordLink(w);
    }
    out += Div("rsw", words);
    if (!group.lead.empty()) {
      if (GbkEncodable(group.lead)) {
        out += Div("rsl", EscapeText(group.lead));
      } else {
        ++counts_.droppedTexts;
      }
    }
    for (const auto& [word, note] : group.notes) {
      if (!GbkEncodable(word) || !GbkEncodable(note)) {
        ++counts_.droppedTexts;
        continue;
      }
      out += Div("rsn", Span("pw", EscapeText(word)) + " " + EscapeText(note));
    }
  }
  if (out.empty()) return out;
  return Div("sect", "辨析") + out;
}

std::string EnglishBuilder::Roots(const Head& head) const {
  const auto found = rootsByWord_.find(head.title);
  if (found == rootsByWord_.end() || head.alias) return {};
  std::string out;
  for (std::size_t r : found->second) {
    const WordRoot& root = data_.roots[r];
    std::string line = Span("pw", EscapeText(root.root));
    // Appended piece by piece: GCC 12 warns (-Wrestrict, falsely) on " " + a temporary.
    if (const char* kind = KindName(root.kind)) line.append(" ").append(Span("fl", kind));
    if (!root.meaning.empty()) line.append(" ").append(EscapeText(root.meaning));
    if (const char* origin = OriginName(root.origin)) {
      line.append(" ").append(Span("pd", std::string("源自").append(origin)));
    }
    if (!GbkEncodable(line)) {
      ++counts_.droppedTexts;
      continue;
    }
    // The other example words of the dictionary, the most common first.
    std::vector<std::pair<int, std::string>> others;
    for (const auto& w : root.examples) {
      if (w == head.title || UnsafeTitle(w) || !GbkEncodable(w)) continue;
      const auto it = accepted_.find(AsciiLower(w));
      if (it == accepted_.end()) continue;
      others.emplace_back(Band((*heads_)[it->second].ec), w);
    }
    std::stable_sort(others.begin(), others.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string links;
    for (std::size_t i = 0; i < others.size() && i < kMaxRootExamples; ++i) {
      if (!links.empty()) links += ", ";
      links += Link(others[i].second);
    }
    out += Div("root", line);
    if (!links.empty()) out += Div("forms", Span("fl", "同根词") + " " + links);
  }
  if (out.empty()) return out;
  return Div("sect", "词根词缀") + out;
}

}  // namespace enci
