#include "shelf/HtmlTag.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>

namespace shelf {
namespace {

bool IsAsciiAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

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

bool DroppedElement(std::string_view name) {
  return OneOf(name, {"script",   "style",  "head",     "title",    "template", "noscript",
                      "iframe",   "frame",  "frameset", "noframes", "object",   "embed",
                      "applet",   "audio",  "video",    "canvas",   "svg",      "math",
                      "textarea", "select", "button",   "noembed",  "xml",      "map"});
}

bool RawTextElement(std::string_view name) {
  return OneOf(name,
               {"script", "style", "textarea", "title", "xml", "noscript", "noembed", "noframes"});
}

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
      } else if (!RawTextElement(name) &&
                 (tag->attributes.empty() || tag->attributes.back() != '/')) {
        ++depth;
      }
    }
    i = tag->end;
  }
  return html.size();
}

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

void TOpenElements::Open(const std::string& name) {
  ++count_[name];
  open_.push_back(name);
}

void TOpenElements::Close(std::string_view name, std::string& out) {
  if (count_.find(name) == count_.end()) return;
  while (open_.back() != name) CloseInnermost(out);
  CloseInnermost(out);
}

void TOpenElements::CloseAll(std::string& out) {
  while (!open_.empty()) CloseInnermost(out);
}

void TOpenElements::CloseInnermost(std::string& out) {
  out += "</" + open_.back() + ">";
  if (const auto at = count_.find(open_.back()); --at->second == 0) count_.erase(at);
  open_.pop_back();
}

}  // namespace shelf
