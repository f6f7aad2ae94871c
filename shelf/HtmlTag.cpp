#include "shelf/HtmlTag.h"

#include <algorithm>
#include <cctype>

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

}  // namespace shelf
