#include "shelf/RecordingChoice.h"

#include <QUrl>
#include <algorithm>
#include <cctype>
#include <utility>

#include "shelf/HtmlTag.h"
#include "userdict/References.h"

namespace shelf {
namespace {

char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }
bool IsAlpha(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }

std::string LowerCopy(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), Lower);
  return out;
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && LowerCopy(s.substr(0, prefix.size())) == prefix;
}

// The words of a name or a class list, split at anything not a letter and where a lower-case
// letter meets a capital ("breProns", "NAmE" stays whole as it has no such meeting).
std::vector<std::string> Words(std::string_view s) {
  std::vector<std::string> words;
  std::string word;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (!IsAlpha(c)) {
      if (!word.empty()) words.push_back(LowerCopy(word));
      word.clear();
      continue;
    }
    // The "NAm" check keeps "NAmE" as one word, "name", which the American list holds. Split
    // there, it would give "nam" and "e", and neither is in a list.
    if (!word.empty() && std::isupper(static_cast<unsigned char>(c)) &&
        std::islower(static_cast<unsigned char>(word.back())) && word != "NAm")
      words.push_back(LowerCopy(word)), word.clear();
    word += c;
  }
  if (!word.empty()) words.push_back(LowerCopy(word));
  return words;
}

std::optional<TAccent> AccentOfWords(std::string_view s) {
  static const char* const british[] = {"uk", "gb", "br", "bre", "brit", "british", "gbs", "eng"};
  static const char* const american[] = {"us", "am", "ame", "name", "usa", "american", "uss"};
  // The words are tried in order and the first that is in either list decides, so "us_uk" gives
  // American.
  for (const std::string& w : Words(s)) {
    for (const char* b : british)
      if (w == b) return TAccent::British;
    for (const char* a : american)
      if (w == a) return TAccent::American;
  }
  return std::nullopt;
}

// The next complete tag at or after from, and where it starts; none when no tag is left.
std::optional<std::pair<std::size_t, THtmlTag>> NextTag(std::string_view html, std::size_t from) {
  while (true) {
    const std::size_t open = html.find('<', from);
    if (open == std::string_view::npos) return std::nullopt;
    std::optional<THtmlTag> tag = TagAt(html, open);
    if (!tag) {
      from = open + 1;
      continue;
    }
    // A tag cut off at the end stops the whole walk, so nothing after an unclosed '<' is read as a
    // link.
    if (!tag->complete) return std::nullopt;
    return std::pair(open, std::move(*tag));
  }
}

// An attribute's value; empty when the tag has none of that name.
std::string Attribute(std::string_view attributes, std::string_view name) {
  std::size_t i = 0;
  while (i < attributes.size()) {
    // This skips to the next name, past blanks, '=' and quotes. The name then runs to '=', a
    // blank, '>' or '/'. At least one character is taken each round, so the loop always moves on.
    while (i < attributes.size() && !IsAlpha(attributes[i]) && attributes[i] != '-' &&
           attributes[i] != '_')
      ++i;
    const std::size_t nameStart = i;
    while (i < attributes.size() && attributes[i] != '=' && attributes[i] != ' ' &&
           attributes[i] != '\t' && attributes[i] != '\n' && attributes[i] != '>' &&
           attributes[i] != '/')
      ++i;
    const std::string found = LowerCopy(attributes.substr(nameStart, i - nameStart));
    while (i < attributes.size() && (attributes[i] == ' ' || attributes[i] == '\t')) ++i;
    // An attribute with no '=' (such as "controls") has no value, and the scan goes on to the next
    // name.
    if (i >= attributes.size() || attributes[i] != '=') continue;
    ++i;
    while (i < attributes.size() && (attributes[i] == ' ' || attributes[i] == '\t')) ++i;
    std::string value;
    // A quoted value runs to its matching quote, or to the end when the quote is not closed. An
    // unquoted value runs to the next blank or tab.
    if (i < attributes.size() && (attributes[i] == '"' || attributes[i] == '\'')) {
      const char quote = attributes[i++];
      const std::size_t close = attributes.find(quote, i);
      const std::size_t stop = close == std::string_view::npos ? attributes.size() : close;
      value = std::string(attributes.substr(i, stop - i));
      i = stop + 1;
    } else {
      const std::size_t start = i;
      while (i < attributes.size() && attributes[i] != ' ' && attributes[i] != '\t') ++i;
      value = std::string(attributes.substr(start, i - start));
    }
    // The first attribute of that name wins. name must be lower case, because found has been
    // lowered.
    if (found == name) return value;
  }
  return {};
}

// The text between tags in html[from, to), tags left out.
std::string TextBetween(std::string_view html, std::size_t from, std::size_t to) {
  std::string text;
  bool inTag = false;
  for (std::size_t i = from; i < to; ++i) {
    if (html[i] == '<')
      inTag = true;
    else if (html[i] == '>')
      inTag = false;
    else if (!inTag)
      text += html[i];
  }
  return text;
}

// Letters only, lower case: "Plant_" and "plant#" both hold "plant".
std::string Letters(std::string_view s) {
  std::string out;
  for (char c : s)
    if (IsAlpha(c)) out += Lower(c);
  return out;
}

}  // namespace

std::vector<TSoundLink> SoundLinks(std::string_view html) {
  std::vector<TSoundLink> links;
  // The classes of the elements open around the link, innermost last.
  std::vector<std::string> openClasses;
  std::size_t from = 0;
  std::size_t lastTagEnd = 0;
  while (auto next = NextTag(html, from)) {
    const auto& [start, tag] = *next;
    from = tag.end;
    // textFrom is where the previous tag ended, so the text from there up to start is what stands
    // just before a link.
    const std::size_t textFrom = lastTagEnd;
    lastTagEnd = tag.end;
    // Any end tag pops the innermost entry without comparing names, so the stack follows the
    // article only as far as its tags are balanced.
    if (tag.closing) {
      if (!openClasses.empty()) openClasses.pop_back();
      continue;
    }
    static const char* const empty[] = {"br",   "img",   "hr",     "meta",
                                        "link", "input", "source", "wbr"};
    // Void elements and tags written "<x .../>" push nothing, because no end tag will come to pop
    // them.
    const bool isEmpty = std::any_of(std::begin(empty), std::end(empty),
                                     [&name = tag.name](const char* e) { return name == e; }) ||
                         (!tag.attributes.empty() && tag.attributes.back() == '/');
    // Both attributes go to AccentOfWords together: class="pron" title="UK" gives British.
    const std::string classes =
        Attribute(tag.attributes, "class") + " " + Attribute(tag.attributes, "title");
    if (tag.name == "a") {
      const std::string href = userdict::ResolveReferences(Attribute(tag.attributes, "href"));
      if (StartsWithNoCase(href, "sound://")) {
        TSoundLink link;
        link.name = href.substr(8);
        link.accent = AccentOfWords(link.name);
        if (!link.accent) link.accent = AccentOfWords(classes);
        // A label just before the link ("BrE <a ...>"), then the elements around it.
        if (!link.accent) {
          const std::string before = TextBetween(html, textFrom, start);
          // Only the last 24 characters count. With "BrE " right before the link they give
          // British, while a label further back is not reached.
          link.accent =
              AccentOfWords(before.size() > 24 ? before.substr(before.size() - 24) : before);
        }
        // The link's own entry is not on the stack yet, because it is pushed below. The first
        // enclosing element that names an accent decides.
        for (auto c = openClasses.rbegin(); !link.accent && c != openClasses.rend(); ++c)
          link.accent = AccentOfWords(*c);
        links.push_back(std::move(link));
      }
    }
    if (!isEmpty) openClasses.push_back(classes);
  }
  return links;
}

std::optional<TRecording> RecordingOf(const std::vector<TFound>& found, std::string_view word,
                                      TAccent preferred) {
  // Headwords are compared whole, in lower case, so "Plant" matches "plant" but "plants" does not.
  const std::string wanted = LowerCopy(word);
  const std::string wantedLetters = Letters(word);
  for (const TFound& f : found) {
    std::vector<TSoundLink> links;
    for (const userdict::TArticle& a : f.articles) {
      if (LowerCopy(a.headword) != wanted) continue;
      for (TSoundLink& l : SoundLinks(a.html)) links.push_back(std::move(l));
    }
    if (links.empty()) continue;
    std::vector<const TSoundLink*> naming;
    // Names are percent-decoded before their letters are taken. "plant%5Fuk.mp3" becomes
    // "plant_uk.mp3", whose letters are "plantukmp", which holds "plant". A word with no letters
    // skips this step, so every link stays.
    if (!wantedLetters.empty()) {
      for (const TSoundLink& l : links)
        if (Letters(QUrl::fromPercentEncoding(QByteArray::fromStdString(l.name)).toStdString())
                .find(wantedLetters) != std::string::npos)
          naming.push_back(&l);
    }
    if (naming.empty())
      for (const TSoundLink& l : links) naming.push_back(&l);
    // naming points into links, which is not changed after this. With American preferred and links
    // [uk, us], the us link wins. With [uk] alone, the uk link is still chosen.
    const TSoundLink* chosen = naming.front();
    for (const TSoundLink* l : naming) {
      if (l->accent == preferred) {
        chosen = l;
        break;
      }
    }
    // The first dictionary with any link answers, even without the preferred accent, and later
    // dictionaries are not tried.
    return TRecording{f.id, f.title, chosen->name, chosen->accent};
  }
  return std::nullopt;
}

}  // namespace shelf
