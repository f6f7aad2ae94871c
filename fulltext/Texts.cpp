/*
 * Turns dictionary markup into the plain UTF-8 that the search indexes and shows. EntryBlocks
 * splits an entry into its top-level div blocks and passes the kinds it searches through
 * PlainText. PlainText strips tags, skips scripts and styles, resolves references through
 * AppendText and folds blanks with Folded. WithoutPronunciations and SentenceAround then work on
 * such text by byte offsets.
 */
#include "fulltext/Texts.h"

#include <algorithm>
#include <cstdint>

#include "fulltext/Lexicon.h"
#include "userdict/References.h"

namespace fulltext {
namespace {

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }

// A run of text between tags, its character references resolved; &nbsp; is a blank.
void AppendText(std::string_view run, std::string& out) {
  if (run.find('&') == std::string_view::npos) {
    out.append(run);
    return;
  }
  std::string text;
  text.reserve(run.size());
  for (std::size_t i = 0; i < run.size();) {
    // "&nbsp;" becomes a plain space before the other references are resolved, so Folded treats it
    // as a blank.
    if (run.substr(i, 6) == "&nbsp;") {
      text += ' ';
      i += 6;
    } else {
      text += run[i++];
    }
  }
  out += userdict::ResolveReferences(text);
}

bool StartsNoCase(std::string_view s, std::size_t at, std::string_view word) {
  // The caller keeps at no greater than s.size(), and word must already be lower case, since only
  // s is lowered.
  if (s.size() - at < word.size()) return false;
  for (std::size_t k = 0; k < word.size(); ++k) {
    if (LowerAscii(s[at + k]) != word[k]) return false;
  }
  return true;
}

// The tag's name, lower case, without "/".
std::string TagName(std::string_view tag) {
  // Index 0 is the '<'. The name stops at the first byte that is not an ASCII letter or digit, or
  // at 12 bytes, so "<DIV class=x" gives "div" and "<!--" gives "".
  std::size_t k = 1;
  if (k < tag.size() && tag[k] == '/') ++k;
  std::string name;
  while (k < tag.size() && name.size() < 12 &&
         ((tag[k] >= 'a' && tag[k] <= 'z') || (tag[k] >= 'A' && tag[k] <= 'Z') ||
          (tag[k] >= '0' && tag[k] <= '9'))) {
    name += LowerAscii(tag[k++]);
  }
  return name;
}

bool BreakingTag(const std::string& name) {
  static constexpr std::string_view kBreaking[] = {
      "br", "p",  "div", "li", "tr",    "td",         "h1", "h2", "h3", "h4",
      "h5", "h6", "ul",  "ol", "table", "blockquote", "dd", "dt", "hr"};
  return std::find(std::begin(kBreaking), std::end(kBreaking), name) != std::end(kBreaking);
}

// Blanks folded to one, a line break kept as one, none at the ends.
std::string Folded(const std::string& raw) {
  std::string out;
  out.reserve(raw.size());
  bool blank = false, line = false;
  for (const char c : raw) {
    if (Blank(c)) {
      blank = true;
      line = line || c == '\n';
      continue;
    }
    // A blank run is written only when a non-blank follows it, so "  a \n  b  " gives "a\nb".
    if (blank && !out.empty()) out += line ? '\n' : ' ';
    blank = line = false;
    out += c;
  }
  return out;
}

}  // namespace

std::string PlainText(std::string_view html, std::size_t maxBytes) {
  html = html.substr(0, std::min(html.size(), maxBytes));
  std::string raw;
  raw.reserve(html.size());
  std::size_t i = 0;
  while (i < html.size()) {
    const char c = html[i];
    if (c == '<') {
      const std::size_t close = html.find('>', i);
      // A '<' with no later '>' ends the text there.
      if (close == std::string_view::npos) break;
      const std::string name = TagName(html.substr(i, close - i));
      // Only an opening script or style tag starts the skip; its end tag is matched
      // case-insensitively.
      if ((name == "script" || name == "style") && html[i + 1] != '/') {
        // Their content is no text; a missing end drops the rest.
        const std::string end = "</" + name;
        std::size_t at = close;
        while (at < html.size() && !StartsNoCase(html, at, end)) ++at;
        const std::size_t after = html.find('>', at);
        i = after == std::string_view::npos ? html.size() : after + 1;
        continue;
      }
      // Inline tags join what they hold with their neighbours: <b>look</b>ing stays one word.
      if (BreakingTag(name)) raw += '\n';
      i = close + 1;
    } else {
      const std::size_t tag = std::min(html.find('<', i), html.size());
      AppendText(html.substr(i, tag - i), raw);
      i = tag;
    }
  }
  return Folded(raw);
}

std::vector<TBlock> EntryBlocks(std::string_view markup) {
  static constexpr std::string_view kSearched[] = {"trans", "sense", "ex", "phr", "rsn"};
  std::vector<TBlock> blocks;
  unsigned ordinal = 0;
  std::size_t i = 0;
  // i moves to each block's end, so a nested div is never taken as a block of its own.
  while ((i = markup.find("<div", i)) != std::string_view::npos) {
    // The block runs to the </div> that closes it.
    std::size_t depth = 0, at = i, end = std::string_view::npos;
    // For <div C="sense"><div>x</div></div> the depth goes 1, 2, 1, 0, and end falls just past the
    // last "</div>".
    while (at < markup.size()) {
      const std::size_t open = markup.find("<div", at), close = markup.find("</div>", at);
      if (close == std::string_view::npos) break;
      if (open < close) {
        ++depth;
        at = open + 4;
      } else {
        at = close + 6;
        if (--depth == 0) {
          end = at;
          break;
        }
      }
    }
    if (end == std::string_view::npos) break;
    const std::string_view block = markup.substr(i, end - i);
    const std::size_t cls = block.find("C=\"");
    const std::size_t tagEnd = block.find('>');
    // The kind is read only from a C=" inside the block's opening tag.
    if (cls != std::string_view::npos && cls < tagEnd) {
      const std::size_t q = block.find('"', cls + 3);
      const std::string_view kind = block.substr(cls + 3, q - cls - 3);
      if (std::find(std::begin(kSearched), std::end(kSearched), kind) != std::end(kSearched)) {
        // A sense's number says nothing.
        std::string inner(block.substr(tagEnd + 1));
        if (const std::size_t num = inner.find("<S C=\"num\">"); num != std::string::npos) {
          const std::size_t numEnd = inner.find("</S>", num);
          if (numEnd != std::string::npos) inner.erase(num, numEnd + 4 - num);
        }
        std::string text = PlainText(inner);
        std::replace(text.begin(), text.end(), '\n', ' ');
        if (!text.empty()) blocks.push_back({ordinal, std::move(text)});
      }
    }
    // Every top-level block is counted, searched or not, so the ordinal stays its place in the
    // whole entry.
    ++ordinal;
    i = end;
  }
  return blocks;
}

std::string WithoutPronunciations(std::string text) {
  const auto blank = [&](std::size_t from, std::size_t to) {
    std::fill(text.begin() + static_cast<std::ptrdiff_t>(from),
              text.begin() + static_cast<std::ptrdiff_t>(to), ' ');
  };
  std::size_t i = 0;
  while (i < text.size()) {
    if (Blank(text[i])) {
      ++i;
      continue;
    }
    std::size_t end = i;
    bool phonetic = false;
    // One code point in U+0250–U+02FF anywhere in a blank-separated word marks the whole word.
    while (end < text.size() && !Blank(text[end])) {
      const char32_t c = NextCodePoint(text, end);
      // IPA Extensions and the spacing modifiers (ˈ ˌ ː).
      phonetic = phonetic || (c >= 0x250 && c <= 0x2FF);
    }
    if (phonetic) {
      // Blanking rather than erasing keeps every byte offset into the result valid for the input.
      blank(i, end);
    } else if (text[i] == '/') {
      const std::size_t close = text.find('/', i + 1);
      if (close != std::string::npos && close < end && close > i + 1) blank(i, close + 1);
    }
    i = end;
  }
  return text;
}

std::string_view SentenceAround(std::string_view text, std::size_t begin, std::size_t end,
                                std::size_t maxBytes) {
  // A sentence ends at a newline, '!', '?', ';', a '.' before a blank or the end, or the last byte
  // of one of the four full-width marks.
  const auto endsSentence = [&](std::size_t k) {
    const char c = text[k];
    if (c == '\n' || c == '!' || c == '?' || c == ';') return true;
    if (c == '.') return k + 1 >= text.size() || Blank(text[k + 1]);
    // 。！？；: E3 80 82, EF BC 81, EF BC 9F, EF BC 9B
    if (k >= 2 && static_cast<unsigned char>(text[k - 2]) == 0xE3 &&
        static_cast<unsigned char>(text[k - 1]) == 0x80 && static_cast<unsigned char>(c) == 0x82)
      return true;
    if (k >= 2 && static_cast<unsigned char>(text[k - 2]) == 0xEF &&
        static_cast<unsigned char>(text[k - 1]) == 0xBC &&
        (static_cast<unsigned char>(c) == 0x81 || static_cast<unsigned char>(c) == 0x9F ||
         static_cast<unsigned char>(c) == 0x9B))
      return true;
    return false;
  };
  begin = std::min(begin, text.size());
  end = std::clamp(end, begin, text.size());
  // from moves back to just after the previous sentence end, and at most maxBytes/2 bytes before
  // begin.
  std::size_t from = begin;
  while (from > 0 && !endsSentence(from - 1) && begin - from < maxBytes / 2) --from;
  std::size_t to = end;
  while (to < text.size() && end - from + (to - end) < maxBytes) {
    if (endsSentence(to)) {
      ++to;
      break;
    }
    ++to;
  }
  // Never in the middle of a character.
  while (from > 0 && (static_cast<unsigned char>(text[from]) & 0xC0) == 0x80) --from;
  while (to < text.size() && (static_cast<unsigned char>(text[to]) & 0xC0) == 0x80) ++to;
  std::string_view s = text.substr(from, to - from);
  while (!s.empty() && (Blank(s.front()))) s.remove_prefix(1);
  while (!s.empty() && (Blank(s.back()))) s.remove_suffix(1);
  return s;
}

}  // namespace fulltext
