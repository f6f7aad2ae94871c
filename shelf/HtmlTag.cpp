#include "shelf/HtmlTag.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <vector>

namespace shelf {
namespace {

bool IsAsciiAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// Elements left out with everything they hold: scripts, styles, frames, media, forms.
bool DroppedElement(std::string_view name) {
  return OneOf(name, {"script",   "style",  "head",     "title",    "template", "noscript",
                      "iframe",   "frame",  "frameset", "noframes", "object",   "embed",
                      "applet",   "audio",  "video",    "canvas",   "svg",      "math",
                      "textarea", "select", "button",   "noembed",  "xml",      "map"});
}

// Elements whose content is text up to their own end tag, whatever it looks like.
bool RawTextElement(std::string_view name) {
  return OneOf(name,
               {"script", "style", "textarea", "title", "xml", "noscript", "noembed", "noframes"});
}

// Where the element starting before from ends: past the end tag that closes it, counting
// elements of the same name opened inside; the end of the text when none does.
std::size_t ElementEnd(std::string_view html, std::size_t from, std::string_view name) {
  int depth = 1;
  std::size_t i = from;
  while ((i = html.find('<', i)) != std::string_view::npos) {
    const std::optional<THtmlTag> tag = TagAt(html, i);
    if (!tag) {
      ++i;
      continue;
    }
    if (tag->name == name) {
      if (tag->closing) {
        if (--depth == 0) return tag->end;
      } else if (!RawTextElement(name) && !tag->SelfClosed()) {
        ++depth;
      }
    }
    i = tag->end;
  }
  return html.size();
}

// Where a comment, declaration or processing instruction starting at html[at] == '<' ends;
// 0 when none starts there.
std::size_t NonElementEnd(std::string_view html, std::size_t at) {
  if (html.substr(at, 4) == "<!--") {
    const std::size_t close = html.find("-->", at + 4);
    return close == std::string_view::npos ? html.size() : close + 3;
  }
  if (at + 1 < html.size() && (html[at + 1] == '!' || html[at + 1] == '?')) {
    const std::size_t close = html.find('>', at);
    return close == std::string_view::npos ? html.size() : close + 1;
  }
  return 0;
}

// The elements the walk has written and not yet closed, innermost last. A closing tag closes
// its element and those opened inside it; a stray one is dropped without a walk down the stack,
// which would make many of them quadratic.
class TOpenElements {
 public:
  void Open(const std::string& name) {
    ++count_[name];
    open_.push_back(name);
  }
  // Writes the end tags of name and of those inside it; nothing when none of name is open.
  void Close(std::string_view name, std::string& out) {
    if (count_.find(name) == count_.end()) return;
    while (open_.back() != name) CloseInnermost(out);
    CloseInnermost(out);
  }
  void CloseAll(std::string& out) {
    while (!open_.empty()) CloseInnermost(out);
  }

 private:
  void CloseInnermost(std::string& out) {
    out += "</" + open_.back() + ">";
    if (const auto at = count_.find(open_.back()); --at->second == 0) count_.erase(at);
    open_.pop_back();
  }
  std::vector<std::string> open_;
  std::map<std::string, std::size_t, std::less<>> count_;
};

}  // namespace

std::optional<THtmlTag> TagAt(std::string_view html, std::size_t at) {
  std::size_t i = at + 1;
  THtmlTag tag;
  if (i < html.size() && html[i] == '/') {
    tag.closing = true;
    ++i;
  }
  if (i >= html.size() || !IsAsciiAlpha(html[i])) return std::nullopt;
  const std::size_t nameStart = i;
  while (i < html.size() &&
         (IsAsciiAlpha(html[i]) || IsDigit(html[i]) || html[i] == '-' || html[i] == ':'))
    ++i;
  for (std::size_t k = nameStart; k < i; ++k) tag.name += Lower(html[k]);
  const std::size_t attributesStart = i;
  char quote = 0;
  for (; i < html.size(); ++i) {
    if (quote != 0) {
      if (html[i] == quote) quote = 0;
    } else if (html[i] == '"' || html[i] == '\'') {
      quote = html[i];
    } else if (html[i] == '>') {
      break;
    }
  }
  tag.attributes = std::string(html.substr(attributesStart, i - attributesStart));
  tag.complete = i < html.size();
  tag.end = std::min(i + 1, html.size());
  return tag;
}

bool OneOf(std::string_view name, std::initializer_list<std::string_view> names) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

std::string WalkTags(std::string_view html, TTagPolicy& policy) {
  std::string out;
  out.reserve(html.size() + html.size() / 8);
  TOpenElements open;
  std::size_t i = 0;
  while (i < html.size()) {
    if (html[i] != '<') {
      const std::size_t next = std::min(html.find('<', i), html.size());
      policy.Text(html.substr(i, next - i), out);
      i = next;
      continue;
    }
    if (const std::size_t end = NonElementEnd(html, i)) {
      i = end;
      continue;
    }
    const std::optional<THtmlTag> tag = TagAt(html, i);
    if (!tag) {
      policy.Text(html.substr(i, 1), out);
      ++i;
      continue;
    }
    i = tag->end;
    if (!tag->complete) continue;
    if (tag->closing) {
      open.Close(tag->name, out);
      continue;
    }
    if (DroppedElement(tag->name)) {
      if (!tag->SelfClosed()) i = ElementEnd(html, i, tag->name);
      continue;
    }
    if (policy.Start(*tag, out)) open.Open(tag->name);
  }
  open.CloseAll(out);
  return out;
}

}  // namespace shelf
