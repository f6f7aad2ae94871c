#include "entry/PageBuilder.h"

#include "store/GbkChars.h"

namespace entry {

std::string BuildPage(std::string_view title, std::string_view entryText) {
  std::string page(kPageHead);
  page += EscapeText(title);
  page += "</p>";
  page += entryText;
  page += "\r\n";
  page += kPageTail;
  return page;
}

std::string ExpandMarkup(std::string_view page) {
  // The three passes in one: their patterns share no character, and what each puts in holds
  // none of the others', so no pass finds anything another one made or moved.
  std::string out;
  out.reserve(page.size() + page.size() / 4);
  std::size_t copied = 0;  // page up to here is in out
  std::size_t i = 0;
  while (i < page.size()) {
    const char c = page[i];
    std::string_view to;
    std::size_t from = 0;
    if (c == 'C' && page.compare(i, 2, "C=") == 0) {
      to = "class=";
      from = 2;
    } else if (c == '<' && page.compare(i, 3, "</S") == 0) {
      to = "</span";
      from = 3;
    } else if (c == '<' && page.compare(i, 2, "<S") == 0) {
      to = "<span";
      from = 2;
    }
    if (from == 0) {
      // A double-byte character goes over whole, so its second byte never starts a match; a
      // lead byte without a valid second byte stands alone and cannot hide a following "<".
      i += gbk::CharLen(page, i);
      continue;
    }
    out.append(page.substr(copied, i - copied));
    out += to;
    i += from;
    copied = i;
  }
  out.append(page.substr(copied));
  return out;
}

std::string WithSection(std::string_view page, std::string_view section) {
  std::string out(page);
  const std::size_t at = out.rfind(kPageTail);
  out.insert(at == std::string::npos ? out.size() : at, section);
  return out;
}

int NextPageCounter(int counter) { return counter >= 10 ? 1 : counter + 1; }

std::string PagePathOf(int counter) { return "html/" + std::to_string(counter) + ".html"; }

}  // namespace entry
