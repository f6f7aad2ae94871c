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

std::string EnglishBuilder::Pronunciation(const Head& head) const {
  std::string out;
  if (head.ec != nullptr && !head.ec->phonetic.empty() &&
      head.ec->phonetic.find('\\') == std::string::npos) {
    out = Span("lbl", "英") + " " +
          Span("ipa", Bracket(EscapeWithReferences(IpaOf(head.ec->phonetic))));
  }
  const std::string us = American(head.title);
  if (!us.empty()) {
    if (!out.empty()) out += " ";
    out += Span("lbl", "美") + " " + Span("ipa", Bracket(EscapeWithReferences(us)));
  }
  if (out.empty()) return out;
  return Div("phon", out);
}

// CMUdict's pronunciation of every word of the title, as IPA; empty when one is missing.
std::string EnglishBuilder::American(const std::string& title) const {
  std::string ipa;
  std::size_t start = 0;
  const std::string lower = AsciiLower(title);
  while (start < lower.size()) {
    std::size_t end = lower.find(' ', start);
    if (end == std::string::npos) end = lower.size();
    const auto it = data_.pronunciations.find(lower.substr(start, end - start));
    if (it == data_.pronunciations.end()) return {};
    if (!ipa.empty()) ipa += ' ';
    ipa += ArpabetToIpa(it->second);
    start = end + 1;
  }
  return ipa;
}

// "go 的过去式": what the form is of, each word a link.
std::string EnglishBuilder::FormOf(const Head& head) const {
  std::string out;
  for (const auto& [base, kinds] : head.of) {
    if (!GbkEncodable(base) || UnsafeTitle(base)) continue;  // no row to lead to
    std::string names;
    for (std::size_t k = 0; k < kinds.size(); ++k) {
      if (k > 0) names += k + 1 == kinds.size() ? "和" : "、";
      names += FormName(kinds[k]);
    }
    out += Div("formof", Link(base) + " 的" + names);
    ++counts_.formLinks;
  }
  return out;
}

// Exam tags, Collins stars, the Oxford 3000 mark and a frequency band.
std::string EnglishBuilder::Tags(const Head& head) const {
  // The ranks of an abbreviation or a name count the fragment, not the word.
  if (head.ec == nullptr || head.kind != Kind::Word) return {};
  const EcdictEntry& e = *head.ec;
  std::string out;
  auto add = [&out](const char* cls, const std::string& text) {
    if (!out.empty()) out += " ";
    out += Span(cls, text);
  };
  std::size_t start = 0;
  while (start < e.tags.size()) {
    std::size_t end = e.tags.find(' ', start);
    if (end == std::string::npos) end = e.tags.size();
    if (const char* name = ExamName(std::string_view(e.tags).substr(start, end - start))) {
      add("tag", name);
    }
    start = end + 1;
  }
  if (e.collins > 0) {
    std::string stars;
    for (int i = 0; i < e.collins && i < 5; ++i) stars += "★";
    add("star", stars);
  }
  if (e.oxford) add("tag", "牛津3000");
  const int rank = e.frq > 0 && (e.bnc <= 0 || e.frq < e.bnc) ? e.frq : e.bnc;
  if (rank > 0) {
    static const std::pair<int, const char*> bands[] = {{1000, "词频前1000"}, {2000, "词频前2000"},
                                                        {5000, "词频前5000"}, {10000, "词频前1万"},
                                                        {20000, "词频前2万"}, {50000, "词频前5万"}};
    for (const auto& [limit, name] : bands) {
      if (rank <= limit) {
        add("tag", name);
        break;
      }
    }
  }
  if (out.empty()) return out;
  return Div("tags", out);
}

}  // namespace enci
