#include "shelf/ArticleContent.h"

#include <QByteArray>
#include <QUrl>
#include <algorithm>
#include <initializer_list>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "shelf/ArticleSection.h"
#include "shelf/HtmlTag.h"
#include "userdict/References.h"

namespace shelf {
namespace {

// Kept, with the attributes Allowed() lets through.
bool Kept(std::string_view name) {
  return OneOf(
      name, {"a",        "abbr",       "address", "article", "aside",   "b",    "bdi",     "bdo",
             "big",      "blockquote", "br",      "caption", "center",  "cite", "code",    "col",
             "colgroup", "dd",         "del",     "details", "dfn",     "div",  "dl",      "dt",
             "em",       "figcaption", "figure",  "font",    "footer",  "h1",   "h2",      "h3",
             "h4",       "h5",         "h6",      "header",  "hr",      "i",    "img",     "ins",
             "kbd",      "label",      "li",      "mark",    "nav",     "ol",   "p",       "pre",
             "q",        "rp",         "rt",      "ruby",    "s",       "samp", "section", "small",
             "span",     "strike",     "strong",  "sub",     "summary", "sup",  "table",   "tbody",
             "td",       "tfoot",      "th",      "thead",   "tr",      "tt",   "u",       "ul",
             "var",      "wbr"});
}
bool Void(std::string_view name) { return OneOf(name, {"br", "col", "hr", "img", "wbr"}); }

bool Allowed(std::string_view element, std::string_view attribute) {
  if (attribute == "href") return element == "a";
  if (attribute == "src") return element == "img";
  return OneOf(attribute,
               {"alt",   "title",  "class",       "lang",        "dir",    "width", "height",
                "align", "valign", "colspan",     "rowspan",     "span",   "color", "face",
                "size",  "border", "cellpadding", "cellspacing", "nowrap", "style"});
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }
std::string Lowered(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), Lower);
  return out;
}
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// The attributes of a tag's raw text, names in lower case, values with their references
// resolved (a scheme spelt "&#102;ile:" is still file:).
std::vector<std::pair<std::string, std::string>> Attributes(std::string_view raw) {
  std::vector<std::pair<std::string, std::string>> out;
  std::size_t i = 0;
  while (i < raw.size()) {
    while (i < raw.size() && (IsBlank(raw[i]) || raw[i] == '/')) ++i;
    const std::size_t nameStart = i;
    while (i < raw.size() && !IsBlank(raw[i]) && raw[i] != '=' && raw[i] != '/') ++i;
    if (i == nameStart) {
      ++i;
      continue;
    }
    std::string name = Lowered(raw.substr(nameStart, i - nameStart));
    while (i < raw.size() && IsBlank(raw[i])) ++i;
    std::string value;
    if (i < raw.size() && raw[i] == '=') {
      ++i;
      while (i < raw.size() && IsBlank(raw[i])) ++i;
      if (i < raw.size() && (raw[i] == '"' || raw[i] == '\'')) {
        const char quote = raw[i++];
        const std::size_t end = raw.find(quote, i);
        value = raw.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i);
        i = end == std::string_view::npos ? raw.size() : end + 1;
      } else {
        const std::size_t start = i;
        while (i < raw.size() && !IsBlank(raw[i])) ++i;
        value = raw.substr(start, i - start);
      }
    }
    out.emplace_back(std::move(name), userdict::ResolveReferences(value));
  }
  return out;
}

// A value for inside double quotes.
std::string Quoted(std::string_view value) {
  std::string out = "\"";
  out += userdict::EscapeText(value, {.quotes = true});
  return out + "\"";
}

// What a browser reads as the address: without the blanks and control characters it skips.
std::string Address(std::string_view value) {
  std::string out;
  for (const char c : value)
    if (static_cast<unsigned char>(c) > 0x20 && c != 0x7F) out += c;
  return out;
}

// The scheme of an address in lower case ("" for none): letters, digits, "+", "-", "." up to
// a ":" that comes before any "/", "?" or "#". "//host" counts as one too.
std::string Scheme(std::string_view address) {
  if (address.starts_with("//") || address.starts_with("\\\\")) return "//";
  for (std::size_t i = 0; i < address.size(); ++i) {
    const char c = address[i];
    if (c == ':') return i == 0 ? ":" : Lowered(address.substr(0, i));
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                    (i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'));
    if (!ok) return "";
  }
  return "";
}

std::string Percent(std::string_view text, const char* keep = "") {
  return QUrl::toPercentEncoding(
             QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), keep)
      .toStdString();
}
std::string Unpercent(std::string_view text) {
  return QUrl::fromPercentEncoding(QByteArray(text.data(), static_cast<qsizetype>(text.size())))
      .toStdString();
}

// value without the blanks and control characters around it.
std::string_view Trimmed(std::string_view value) {
  const auto blank = [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7F; };
  while (!value.empty() && blank(value.front())) value.remove_prefix(1);
  while (!value.empty() && blank(value.back())) value.remove_suffix(1);
  return value;
}

// A fragment of our page. Appended rather than "#" + text, which GCC 12 at -O3 warns of.
std::string Fragment(std::string_view text) {
  std::string out = "#";
  out += text;
  return out;
}

// Where a link of the article leads in our page; none when it leads anywhere else. The scheme
// is read as a browser would (Address); a word or a recording's name keeps its own blanks.
std::optional<std::string> LinkTarget(std::string_view value, int id) {
  const std::string scheme = Scheme(Address(value));
  const std::string_view trimmed = Trimmed(value);
  const std::size_t mark = trimmed.find("://");
  const std::string_view rest =
      mark == std::string_view::npos ? std::string_view() : trimmed.substr(mark + 3);
  if ((scheme == "entry" || scheme == "bword") && mark != std::string_view::npos)
    return Fragment(Percent(Unpercent(rest)));
  if (scheme == "sound" && mark != std::string_view::npos && !rest.empty()) {
    // Encoded whole, so the name comes back from the fragment as the article wrote it.
    return Fragment(std::string(kSoundLink) + std::to_string(id) + "/" + Percent(rest));
  }
  // A fragment of its own is a word to look up, unless it names one of ours.
  if (scheme.empty() && trimmed.starts_with('#') && trimmed.size() > 1) {
    const std::string word = Unpercent(trimmed.substr(1));
    if (Lowered(Address(word)).starts_with("qinghe:")) return std::nullopt;
    return Fragment(Percent(word));
  }
  return std::nullopt;
}

// Where a picture of the article comes from: its dictionary, or inline data; none else.
std::optional<std::string> PictureSource(std::string_view value, int id) {
  const std::string address = Address(value);
  const std::string scheme = Scheme(address);
  if (scheme == "data") {
    if (Lowered(address).starts_with("data:image/")) return address;
    return std::nullopt;
  }
  if (!scheme.empty() || address.empty()) return std::nullopt;
  return std::string(kResourceScheme) + ":" + std::to_string(id) + "/" +
         Percent(std::string(value), "/");
}

// A style that only formats: none that loads, scripts or places the article over our page.
bool HarmlessStyle(std::string_view style) {
  const std::string s = Lowered(style);
  for (const char* bad :
       {"url", "expression", "import", "javascript", "behavior", "binding", "position", "\\", "@"})
    if (s.find(bad) != std::string::npos) return false;
  return true;
}

// Our page's policy: the elements Kept with the attributes Allowed, the addresses of links and
// pictures made ours or dropped.
class TContentPolicy : public TTagPolicy {
 public:
  explicit TContentPolicy(int id) : id_(id) {}

  // Text as written (references stay references), but a '<' or '>' of its own is escaped.
  void Text(std::string_view text, std::string& out) override {
    for (const char c : text) {
      if (c == '>')
        out += "&gt;";
      else if (c == '<')
        out += "&lt;";
      else if (c != '\0')
        out += c;
    }
  }

  bool Start(const THtmlTag& tag, std::string& out) override {
    if (!Kept(tag.name)) return false;
    std::string start = "<" + tag.name;
    bool hasSource = false;
    for (const auto& [name, value] : Attributes(tag.attributes)) {
      if (!Allowed(tag.name, name)) continue;
      std::optional<std::string> kept = value;
      if (name == "href") kept = LinkTarget(value, id_);
      if (name == "src") kept = PictureSource(value, id_);
      if (name == "style" && !HarmlessStyle(value)) kept.reset();
      if (!kept) continue;
      if (name == "src") hasSource = true;
      start += " " + name + "=" + Quoted(*kept);
    }
    // A picture from nowhere of its dictionary's is no picture.
    if (tag.name == "img" && !hasSource) return false;
    out += start + ">";
    if (Void(tag.name)) return false;
    // "<div/>" opens a div to a browser: closed here at once instead.
    if (tag.SelfClosed()) {
      out += "</" + tag.name + ">";
      return false;
    }
    return true;
  }

 private:
  int id_;
};

}  // namespace

std::string ArticleContent(std::string_view html, int id) {
  TContentPolicy policy(id);
  return WalkTags(html, policy);
}

}  // namespace shelf
