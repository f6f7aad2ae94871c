#include "shelf/CardExtras.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <map>
#include <stdexcept>

#include "shelf/HtmlTag.h"
#include "shelf/Shelf.h"

namespace shelf {
namespace {

bool IsAsciiAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHex(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}
char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// Kept as they are, without attributes: what formats a card without a style sheet.
bool Kept(std::string_view name) {
  return OneOf(
      name,
      {"b",          "i",    "u",     "s",     "em",    "strong", "sup",  "sub", "small", "big",
       "del",        "ins",  "mark",  "code",  "q",     "cite",   "abbr", "dfn", "kbd",   "var",
       "tt",         "ruby", "rt",    "rp",    "p",     "div",    "ul",   "ol",  "li",    "dl",
       "dt",         "dd",   "table", "thead", "tbody", "tfoot",  "tr",   "td",  "th",    "caption",
       "blockquote", "h1",   "h2",    "h3",    "h4",    "h5",     "h6",   "br",  "hr"});
}
bool Void(std::string_view name) { return OneOf(name, {"br", "hr"}); }

// A span of a table cell, digits only; empty when there is none.
std::string Span(std::string_view attributes, std::string_view name) {
  std::string lower;
  for (char c : attributes) lower += Lower(c);
  std::size_t at = 0;
  while ((at = lower.find(name, at)) != std::string::npos) {
    const bool starts = at == 0 || IsBlank(lower[at - 1]);
    std::size_t i = at + name.size();
    at = i;
    if (!starts) continue;
    while (i < lower.size() && IsBlank(lower[i])) ++i;
    if (i >= lower.size() || lower[i] != '=') continue;
    ++i;
    while (i < lower.size() && (IsBlank(lower[i]) || lower[i] == '"' || lower[i] == '\'')) ++i;
    std::string digits;
    while (i < lower.size() && IsDigit(lower[i]) && digits.size() < 3) digits += lower[i++];
    return digits;
  }
  return {};
}

// The length of a character reference at html[at] == '&'; 0 when there is none.
std::size_t ReferenceLength(std::string_view html, std::size_t at) {
  std::size_t i = at + 1;
  if (i < html.size() && html[i] == '#') {
    ++i;
    const bool hex = i < html.size() && (html[i] == 'x' || html[i] == 'X');
    if (hex) ++i;
    const std::size_t start = i;
    while (i < html.size() && i - start < 7 && (hex ? IsHex(html[i]) : IsDigit(html[i]))) ++i;
    if (i == start) return 0;
  } else {
    const std::size_t start = i;
    while (i < html.size() && i - start < 32 && (IsAsciiAlpha(html[i]) || IsDigit(html[i]))) ++i;
    if (i == start || !IsAsciiAlpha(html[start])) return 0;
  }
  return i < html.size() && html[i] == ';' ? i + 1 - at : 0;
}

// Writes a recording into the media folder (made first unless made already), whole under a
// name of its own, then renamed: never half a file under the card's name. Not synced one by
// one: a file lost in a crash comes back with the next export, and a thousand syncs would cost
// seconds.
void WriteMediaFile(const std::filesystem::path& mediaFolder, const std::string& name,
                    const std::string& bytes, bool folderMade) {
  const QString folder = QString::fromStdString(mediaFolder.string());
  if (!folderMade && !QDir().mkpath(folder)) {
    throw std::runtime_error(QStringLiteral("无法建立文件夹 \"%1\"")
                                 .arg(QDir::toNativeSeparators(folder))
                                 .toStdString());
  }
  const QString path = folder + QLatin1Char('/') + QString::fromStdString(name);
  QFile out(path + QStringLiteral(".part"));
  const auto fail = [&](const QString& reason) {
    out.remove();
    throw std::runtime_error(QStringLiteral("无法写入 \"%1\"：%2")
                                 .arg(QDir::toNativeSeparators(path), reason)
                                 .toStdString());
  };
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) fail(out.errorString());
  if (out.write(bytes.data(), static_cast<qint64>(bytes.size())) !=
      static_cast<qint64>(bytes.size()))
    fail(out.errorString());
  out.close();
  if (out.error() != QFileDevice::NoError) fail(out.errorString());
  std::error_code renamed;
  std::filesystem::rename(out.fileName().toStdString(), path.toStdString(), renamed);
  if (renamed) fail(QString::fromLocal8Bit(renamed.message().c_str()));
}

// A card's policy: the elements Kept, without attributes but a table cell's spans; text with
// its blanks folded and what could be markup escaped.
class TCardPolicy : public TTagPolicy {
 public:
  void Text(std::string_view text, std::string& out) override {
    std::size_t i = 0;
    while (i < text.size()) {
      const char c = text[i];
      if (IsBlank(c)) {
        blank_ = true;
        ++i;
        continue;
      }
      if (c == '&') {
        const std::size_t length = ReferenceLength(text, i);
        Put(length > 0 ? text.substr(i, length) : std::string_view("&amp;"), out);
        i += std::max<std::size_t>(length, 1);
        continue;
      }
      if (c == '<') {
        Put("&lt;", out);
      } else if (c == '>') {
        Put("&gt;", out);
      } else if (c == '"') {
        Put("&quot;", out);
      } else if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) {
        Put(text.substr(i, 1), out);
      }
      ++i;
    }
  }

  bool Start(const THtmlTag& tag, std::string& out) override {
    if (!Kept(tag.name)) return false;
    std::string start = "<" + tag.name;
    if (tag.name == "td" || tag.name == "th") {
      for (const char* span : {"colspan", "rowspan"}) {
        const std::string digits = Span(tag.attributes, span);
        if (!digits.empty()) start += std::string(" ") + span + "=" + digits;
      }
    }
    Put(start + ">", out);
    return !Void(tag.name);
  }

 private:
  // A piece of text or an element, after the blank due before it. End tags come without it.
  void Put(std::string_view piece, std::string& out) {
    if (blank_ && !out.empty()) out += ' ';
    blank_ = false;
    out += piece;
  }
  bool blank_ = false;  // a blank is due before the next text or element
};

}  // namespace

std::string CardArticle(std::string_view html) {
  TCardPolicy policy;
  return WalkTags(html, policy);
}

std::string MediaFileName(std::string_view word, std::string_view resourceName) {
  std::string safe;
  for (const char c : word) {
    if (safe.size() >= 40) break;
    if (IsAsciiAlpha(c) || IsDigit(c)) {
      safe += c;
    } else if (!safe.empty() && safe.back() != '_') {
      safe += '_';
    }
  }
  while (!safe.empty() && safe.back() == '_') safe.pop_back();
  const QByteArray hash =
      QCryptographicHash::hash(QByteArray(word.data(), static_cast<qsizetype>(word.size())),
                               QCryptographicHash::Sha1)
          .toHex()
          .left(8);
  std::string name = "qinghe-" + (safe.empty() ? std::string() : safe + "-") + hash.toStdString();
  // The recording's own ending tells Anki's player what it holds.
  const std::size_t slash = resourceName.find_last_of("/\\");
  const std::string_view last =
      slash == std::string_view::npos ? resourceName : resourceName.substr(slash + 1);
  const std::size_t dot = last.rfind('.');
  if (dot != std::string_view::npos) {
    std::string ending;
    for (const char c : last.substr(dot + 1)) ending += Lower(c);
    const bool plain = !ending.empty() && ending.size() <= 5 &&
                       std::all_of(ending.begin(), ending.end(),
                                   [](char e) { return IsAsciiAlpha(e) || IsDigit(e); });
    if (plain) name += "." + ending;
  }
  return name;
}

std::vector<TCardExtras> ReadExtras(
    const std::vector<const userdict::TUserDictionary*>& dictionaries,
    const std::vector<std::string>& words, const TExtrasRequest& request,
    const std::function<bool(std::size_t)>& progress) {
  std::vector<TCardExtras> extras(words.size());
  bool folderMade = false;
  for (std::size_t w = 0; w < words.size(); ++w) {
    const std::string& word = words[w];
    std::vector<TFound> found;
    for (std::size_t d = 0; d < dictionaries.size() && !word.empty(); ++d) {
      TFound f;
      f.id = static_cast<int>(d);
      f.format = dictionaries[d]->Format();
      try {
        f.articles = dictionaries[d]->Articles(word);
      } catch (const userdict::EUserDictionary&) {
        // Unreadable here: the card goes without it.
      }
      if (!f.articles.empty()) found.push_back(std::move(f));
      // Only the first dictionary's article is wanted; a recording may come from any.
      if (!request.sound && !found.empty()) break;
    }
    TCardExtras& card = extras[w];
    if (request.article && !found.empty()) {
      for (const userdict::TArticle& a : found.front().articles) {
        const std::string clean = CardArticle(a.html);
        if (clean.empty()) continue;
        if (!card.article.empty()) card.article += "<hr>";
        card.article += clean;
      }
    }
    if (request.sound) {
      if (const std::optional<TRecording> r = RecordingOf(found, word, request.accent)) {
        std::optional<std::string> bytes;
        try {
          bytes = dictionaries[static_cast<std::size_t>(r->source)]->Resource(r->name);
        } catch (const userdict::EUserDictionary&) {
          // A damaged recording counts as none.
        }
        if (bytes) {
          card.sound = MediaFileName(word, r->name);
          WriteMediaFile(request.mediaFolder, card.sound, *bytes, folderMade);
          folderMade = true;
        }
      }
    }
    if (progress && !progress(w + 1)) break;
  }
  return extras;
}

}  // namespace shelf
