/*
 * Sorts a translation line into a LineKind by testing the trimmed text in a fixed order. It first
 * checks for an abbr. or [网络] prefix. It then looks for Chinese name markers anywhere in the line
 * or in a bracketed note, and last tests the label and text that SplitLabel separates. The first
 * match wins, so a line starting with abbr. stays an abbreviation even if it also mentions a
 * person's name.
 */
#include "tools/dictbuild/LineKinds.h"

#include <algorithm>
#include <cstddef>
#include <string>

#include "tools/dictbuild/EntryMarkup.h"

namespace enci {
namespace {

// A bracketed note that says what kind of name the line gives: "（泰国城市）", "(德国品牌)".
bool NameNote(std::string_view line) {
  static const std::string_view kinds[] = {"城市", "品牌", "公司", "商标", "首都", "港口",
                                           "州",   "省",   "县",   "岛",   "名",   "名称",
                                           "姓",   "朝代", "球队", "乐队", "集团"};
  for (std::size_t open = 0; open < line.size(); ++open) {
    std::size_t inner = 0;
    std::string_view close;
    // The fullwidth brackets take three bytes each in UTF-8, hence the offsets of 3.
    if (line.substr(open, 3) == "（") {
      inner = open + 3;
      close = "）";
    } else if (line[open] == '(') {
      inner = open + 1;
      close = ")";
    } else {
      continue;
    }
    const auto end = line.find(close, inner);
    // An unclosed bracket ends the whole search, even if later brackets follow.
    if (end == std::string_view::npos) return false;
    // "（男子名, 等于Stuart）": any part of it.
    auto note = line.substr(inner, end - inner);
    while (!note.empty()) {
      // A part ends at the first ASCII comma, fullwidth comma or fullwidth semicolon, or runs to
      // the end when none is left.
      auto cut = std::min({note.find(','), note.find("，"), note.find("；")});
      const auto part = TrimLine(note.substr(0, cut));
      for (auto k : kinds) {
        if (EndsWith(part, k)) return true;
      }
      if (cut == std::string_view::npos) break;
      // An ASCII comma is one byte; the fullwidth marks are three.
      note.remove_prefix(note[cut] == ',' ? cut + 1 : cut + 3);
    }
  }
  return false;
}

// A brand: "前进牌汽车" (a name, 牌, what it is).
bool BrandLine(std::string_view text) {
  const auto at = text.find("牌");
  // 牌 needs at least two characters (6 bytes) before it and something after it: in "前进牌汽车" it sits
  // at byte 6 of 15.
  return at != std::string_view::npos && at >= 6 && at + 3 < text.size();
}

}  // namespace

std::string_view TrimLine(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) {
    s.remove_prefix(1);
  }
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
    s.remove_suffix(1);
  }
  return s;
}

bool EndsWith(std::string_view s, std::string_view end) {
  return s.size() >= end.size() && s.substr(s.size() - end.size()) == end;
}

LineKind KindOfLine(std::string_view raw) {
  const std::string_view line = TrimLine(raw);
  if (line.rfind("abbr.", 0) == 0) return LineKind::Abbreviation;
  if (line.rfind("[网络]", 0) == 0) return LineKind::Web;
  if (line.find("人名") != std::string_view::npos || line.find("姓氏") != std::string_view::npos ||
      line.find("地名") != std::string_view::npos || NameNote(line)) {
    return LineKind::Name;
  }
  const auto [label, text] = SplitLabel(std::string(line));
  if (BrandLine(text) || EndsWith(text, "公司") || EndsWith(text, "集团") ||
      (label.size() > 2 && label[0] == '[' && EndsWith(label, "名]"))) {
    return LineKind::Name;
  }
  // Any other bracketed label marks a subject domain, unless the text opens with an "[="
  // expansion.
  if (!label.empty() && label[0] == '[') {
    // "[医][=rabies immune globulin,human]人狂犬病免疫球蛋白": an expansion.
    return text.rfind("[=", 0) == 0 ? LineKind::Abbreviation : LineKind::Domain;
  }
  return LineKind::Other;
}

}  // namespace enci
