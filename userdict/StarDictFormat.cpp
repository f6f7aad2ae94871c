/*
 * Reads StarDict's formats: the .ifo's key=value lines, word lists of NUL-ended words each
 * followed by a fixed-size tail, and an entry's fields, which it turns into HTML. A word list
 * keeps its bytes whole, plus a vector of offsets into them. It is searched in ASCII case-folded
 * order: the file's own order when that holds, else a sorted permutation. Pango and XDXF fields go
 * through one converter that walks the tags and keeps a stack of open ones. A callback maps each
 * source tag to HTML, the converter escapes the text between tags, and whatever is still open is
 * closed at the end.
 */
#include "userdict/StarDictFormat.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <functional>
#include <map>

#include "userdict/References.h"
#include "userdict/UserDictionary.h"

namespace userdict::stardict {

namespace {

[[noreturn]] void Fail(const std::filesystem::path& file, std::string_view why) {
  throw EUserDictionary(FileError(file, why));
}

// Only ASCII A–Z are folded; every other byte, UTF-8 ones included, compares as it is.
unsigned char Fold(unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }

// Spaces, tabs and '\r' are stripped at both ends, so CRLF lines read like LF ones; '\n' is left
// alone.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

std::uint64_t Number(std::string_view value, std::string_view key,
                     const std::filesystem::path& file) {
  std::uint64_t n = 0;
  // from_chars takes no sign or spaces and must use the whole value. So "12a", "-1", an empty
  // value and anything above 2^64 - 1 all fail.
  const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
  if (ec != std::errc() || end != value.data() + value.size())
    Fail(file, ".ifo 的 " + std::string(key) + " 不是数字");
  return n;
}

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

std::uint32_t Be32(const unsigned char* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         p[3];
}

std::uint64_t Be64(const unsigned char* p) { return (std::uint64_t{Be32(p)} << 32) | Be32(p + 4); }

TIfo ParseIfo(std::string_view text, const std::filesystem::path& file) {
  // A leading UTF-8 byte order mark is skipped before the magic line is compared.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  constexpr std::string_view magic = "StarDict's dict ifo file";
  const auto firstEnd = text.find('\n');
  // When the file has no '\n', substr(0, npos) takes the whole text as the magic line.
  if (Trim(text.substr(0, firstEnd)) != magic) Fail(file, "不是 StarDict 的 .ifo 文件");
  if (!IsUtf8(text)) Fail(file, ".ifo 不是 UTF-8 文本");
  TIfo ifo;
  bool haveWordcount = false;
  std::string offsetBits;
  // pos sits on the '\n' before each line. A line without '=' is skipped, an unknown key is
  // ignored, and a key given twice keeps its last value.
  for (std::size_t pos = firstEnd; pos != std::string_view::npos && pos < text.size();) {
    const auto end = text.find('\n', pos + 1);
    // When end is npos, end - pos - 1 wraps to a huge count and substr takes the rest, so the last
    // line needs no newline.
    const std::string_view line = Trim(text.substr(pos + 1, end - pos - 1));
    pos = end;
    const auto eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string_view key = Trim(line.substr(0, eq));
    const std::string_view value = Trim(line.substr(eq + 1));
    if (key == "version")
      ifo.version = value;
    else if (key == "bookname")
      ifo.bookname = value;
    else if (key == "wordcount") {
      ifo.wordcount = Number(value, key, file);
      haveWordcount = true;
    } else if (key == "synwordcount")
      ifo.synwordcount = Number(value, key, file);
    else if (key == "idxfilesize")
      ifo.idxfilesize = Number(value, key, file);
    else if (key == "idxoffsetbits")
      offsetBits = value;
    else if (key == "sametypesequence")
      ifo.sametypesequence = value;
  }
  // A file without a version line leaves version empty and fails here.
  if (ifo.version != "2.4.2" && ifo.version != "3.0.0")
    Fail(file, "不支持的 StarDict 版本“" + ifo.version + "”（只读 2.4.2 和 3.0.0）");
  if (!haveWordcount) Fail(file, ".ifo 缺少 wordcount");
  // 64-bit offsets came with 3.0.0; older files have none.
  if (ifo.version == "3.0.0" && !offsetBits.empty()) {
    // In a 2.4.2 file any idxoffsetbits is ignored; in 3.0.0 only "32" and "64" are accepted.
    if (offsetBits == "64")
      ifo.offsetBits = 64;
    else if (offsetBits != "32")
      Fail(file, ".ifo 的 idxoffsetbits 只能是 32 或 64");
  }
  // Only ASCII letters may name field types; FieldsToHtml applies the same rule to each entry's
  // own type bytes.
  if (!std::all_of(ifo.sametypesequence.begin(), ifo.sametypesequence.end(), IsLetter))
    Fail(file, ".ifo 的 sametypesequence 无效");
  return ifo;
}

// Compares byte by byte with ASCII folded, and on a tie the shorter string comes first: "Apple" vs
// "apple" gives 0, and "app" sorts before "apple". The result is a difference of folded bytes, not
// only -1, 0 or 1.
int FoldCompare(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const int d = Fold(static_cast<unsigned char>(a[i])) - Fold(static_cast<unsigned char>(b[i]));
    if (d != 0) return d;
  }
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

// Accepts only well-formed UTF-8 that holds no NUL. Overlong forms (lead bytes 0xC0 and 0xC1, and
// the range checks below), surrogates and anything past U+10FFFF are refused.
bool IsUtf8(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  while (p < end) {
    const unsigned c = *p;
    if (c < 0x80) {
      if (c == 0) return false;
      ++p;
      continue;
    }
    int more = 0;
    std::uint32_t cp = 0;
    if (c >= 0xC2 && c <= 0xDF)
      more = 1, cp = c & 0x1F;
    else if (c >= 0xE0 && c <= 0xEF)
      more = 2, cp = c & 0x0F;
    else if (c >= 0xF0 && c <= 0xF4)
      more = 3, cp = c & 0x07;
    else
      return false;
    // end - p counts the lead byte itself, so it must be larger than more for all continuation
    // bytes to be present.
    if (end - p <= more) return false;
    for (int i = 1; i <= more; ++i) {
      if ((p[i] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (p[i] & 0x3F);
    }
    // E0 80 80 decodes to 0, below 0x800, and is refused as overlong. ED A0 80 decodes to U+D800,
    // a surrogate.
    if ((more == 2 && cp < 0x800) || (more == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    p += more + 1;
  }
  return true;
}

// The most bytes count entries can take, each being a word of at most kMaxWordBytes, its NUL and
// tailBytes. The product is capped at UINT32_MAX rather than allowed to overflow.
std::uint64_t MaxListBytes(std::uint64_t count, std::size_t tailBytes) {
  const std::uint64_t each = kMaxWordBytes + 1 + tailBytes;
  return count > UINT32_MAX / each ? UINT32_MAX : count * each;
}

TWordList::TWordList(std::string bytes, std::size_t tailBytes, std::uint64_t count,
                     const std::filesystem::path& file)
    : bytes_(std::move(bytes)) {
  // Offsets into bytes_ are stored as 32-bit values, so bytes beyond 4 GiB could not be reached.
  if (bytes_.size() > UINT32_MAX) Fail(file, "索引文件太大");
  // Each word takes at least its NUL and its tail.
  const std::uint64_t most = bytes_.size() / (1 + tailBytes);
  if (count > most) Fail(file, "词条数比 .ifo 所说的少");
  // A count of zero means unknown: room is reserved for the most entries the bytes could hold, and
  // the check below never fires.
  starts_.reserve(static_cast<std::size_t>(count ? count : most));
  for (std::size_t pos = 0; pos < bytes_.size();) {
    // With a count, an entry beyond it fails before it is parsed.
    if (count && starts_.size() == count) Fail(file, "词条数比 .ifo 所说的多");
    const void* zero = std::memchr(bytes_.data() + pos, 0, bytes_.size() - pos);
    if (!zero) Fail(file, "文件不完整：词条没有结尾");
    const auto end = static_cast<std::size_t>(static_cast<const char*>(zero) - bytes_.data());
    if (!IsUtf8(std::string_view(bytes_).substr(pos, end - pos))) Fail(file, "词条不是 UTF-8 文本");
    // The tail must fit after the NUL. With 8-byte tails and only 5 bytes after the last NUL, that
    // entry is incomplete.
    if (bytes_.size() - end - 1 < tailBytes) Fail(file, "文件不完整：最后一个词条缺少数据");
    starts_.push_back(static_cast<std::uint32_t>(pos));
    pos = end + 1 + tailBytes;
  }
  // One pass checks whether the file is already in folded order. sorted_ is built only when it is
  // not, so a file in order costs no extra memory.
  bool ordered = true;
  for (std::size_t i = 1; i < starts_.size() && ordered; ++i)
    ordered = FoldCompare(Word(i - 1), Word(i)) <= 0;
  // Files not in StarDict's order still find their words, through an order of ours.
  if (!ordered) {
    sorted_.resize(starts_.size());
    for (std::uint32_t i = 0; i < sorted_.size(); ++i) sorted_[i] = i;
    // stable_sort keeps entries that fold alike in file order.
    std::stable_sort(sorted_.begin(), sorted_.end(), [this](std::uint32_t a, std::uint32_t b) {
      return FoldCompare(Word(a), Word(b)) < 0;
    });
  }
}

std::string_view TWordList::Word(std::size_t i) const {
  // The view ends at the NUL the constructor found, so word lengths need not be stored.
  return std::string_view(bytes_.data() + starts_[i]);
}

const unsigned char* TWordList::Tail(std::size_t i) const {
  // The tail starts one byte past the word's NUL.
  return reinterpret_cast<const unsigned char*>(bytes_.data()) + starts_[i] + Word(i).size() + 1;
}

// A binary search finds the first word not below word in folded order, through sorted_ for an
// unordered file, and then takes every following word that folds equal. Results are indices in
// file numbering, so "Run" finds both "run" and "RUN".
std::vector<std::uint32_t> TWordList::Find(std::string_view word) const {
  const auto at = [this](std::size_t k) {
    return sorted_.empty() ? static_cast<std::uint32_t>(k) : sorted_[k];
  };
  std::size_t lo = 0, hi = starts_.size();
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (FoldCompare(Word(at(mid)), word) < 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  std::vector<std::uint32_t> found;
  for (std::size_t k = lo; k < starts_.size() && FoldCompare(Word(at(k)), word) == 0; ++k)
    found.push_back(at(k));
  return found;
}

// The search lands on the first word not below prefix, which starts the run of words with that
// prefix. The walk ends at the first word outside it, or once limit indices are found.
std::vector<std::uint32_t> TWordList::FindStarting(std::string_view prefix,
                                                   std::size_t limit) const {
  const auto at = [this](std::size_t k) {
    return sorted_.empty() ? static_cast<std::uint32_t>(k) : sorted_[k];
  };
  std::size_t lo = 0, hi = starts_.size();
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (FoldCompare(Word(at(mid)), prefix) < 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  std::vector<std::uint32_t> found;
  for (std::size_t k = lo; k < starts_.size() && found.size() < limit; ++k) {
    const std::string_view word = Word(at(k));
    if (word.size() < prefix.size() || FoldCompare(word.substr(0, prefix.size()), prefix) != 0)
      break;
    // A word written the same sorts among the ones that fold alike, given last.
    bool given = false;
    // Only the end of found that folds equal to word is walked, so a spelling already found is
    // dropped. For example, "run", "Run", "run" yields "run" and "Run".
    for (auto f = found.rbegin(); f != found.rend() && !given; ++f) {
      const std::string_view other = Word(*f);
      if (FoldCompare(other, word) != 0) break;
      given = other == word;
    }
    if (!given) found.push_back(at(k));
  }
  return found;
}

// ---- Markup ----

namespace {

// A plain text field, or a resource's name as a link's text: its lines kept as lines.
constexpr TEscaping kPlainText{.quotes = true, .lineBreaks = true};

// A tag as ParseTag reads it: the name and attribute keys lower-cased, and values as written, with
// references unresolved. Attribute gives the first value for a key, or empty when it is absent.
struct TTag {
  std::string name;  // lower case
  bool closing = false;
  bool selfClosing = false;
  std::vector<std::pair<std::string, std::string>> attributes;
  std::string Attribute(std::string_view key) const {
    for (const auto& [k, v] : attributes)
      if (k == key) return v;
    return {};
  }
};

// Parses the inside of <...>; false for comments, declarations and what is no tag.
bool ParseTag(std::string_view s, TTag& tag) {
  std::size_t i = 0;
  // A name must start with a letter, and only later bytes may be digits, '-', '_' or ':'. So "<1>"
  // and "< b>" are no tags.
  if (i < s.size() && s[i] == '/') tag.closing = true, ++i;
  const std::size_t nameStart = i;
  while (i < s.size() &&
         (IsLetter(s[i]) || (i > nameStart && (std::isdigit(static_cast<unsigned char>(s[i])) ||
                                               s[i] == '-' || s[i] == '_' || s[i] == ':'))))
    tag.name += static_cast<char>(Fold(static_cast<unsigned char>(s[i++])));
  if (tag.name.empty()) return false;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r')) ++i;
    if (i >= s.size()) break;
    // A '/' standing where an attribute would begin marks the tag self-closing, as in "br/" or
    // "img src="a" /".
    if (s[i] == '/') {
      tag.selfClosing = true;
      ++i;
      continue;
    }
    std::string key;
    while (i < s.size() && s[i] != '=' && s[i] != ' ' && s[i] != '/' && s[i] != '\t' &&
           s[i] != '\n')
      key += static_cast<char>(Fold(static_cast<unsigned char>(s[i++])));
    std::string value;
    if (i < s.size() && s[i] == '=') {
      ++i;
      // A quoted value runs to the matching quote and may hold spaces. An unclosed quote takes the
      // rest of the tag.
      if (i < s.size() && (s[i] == '"' || s[i] == '\'')) {
        const char quote = s[i++];
        const auto end = s.find(quote, i);
        value = s.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i);
        i = end == std::string_view::npos ? s.size() : end + 1;
      } else {
        while (i < s.size() && s[i] != ' ' && s[i] != '\t') value += s[i++];
      }
    }
    // An "=value" with no key before it is dropped, and i still advances.
    if (key.empty())
      ++i;
    else
      tag.attributes.emplace_back(std::move(key), std::move(value));
  }
  return true;
}

// Text between tags: entities the markup wrote stay, a stray & or > is escaped, a line
// break is a line break.
void AppendText(std::string& out, std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // A '&' is kept only when it begins a reference shape, "&letters;" or "&#digits;" / "&#xhex;",
    // with ';' within 11 bytes. So "&copy;" stays while "AT&T" becomes "AT&amp;T".
    if (c == '&') {
      std::size_t j = i + 1;
      if (j < text.size() && text[j] == '#') {
        ++j;
        if (j < text.size() && (text[j] == 'x' || text[j] == 'X')) ++j;
        while (j < text.size() && std::isxdigit(static_cast<unsigned char>(text[j]))) ++j;
      } else {
        while (j < text.size() && IsLetter(text[j])) ++j;
      }
      if (j < text.size() && text[j] == ';' && j > i + 1 && j - i < 12) {
        out.append(text, i, j - i + 1);
        i = j;
      } else {
        out += "&amp;";
      }
    } else if (c == '>') {
      out += "&gt;";
    } else if (c == '"') {
      out += "&quot;";
    } else if (c == '\n') {
      out += "<br>";
    } else if (c != '\r') {
      out += c;
    }
  }
}

// The text inside markup, tags dropped, for a link's target.
std::string InnerText(std::string_view markup) {
  // '<' starts and '>' ends a tag, with no regard for quotes. "<b>go</b> home " gives "go home".
  std::string out;
  bool inTag = false;
  for (const char c : markup) {
    if (c == '<')
      inTag = true;
    else if (c == '>')
      inTag = false;
    else if (!inTag)
      out += c;
  }
  return std::string(Trim(out));
}

// A value inside double quotes: what AppendText escapes, and < too, which text between tags
// never holds but a resource list's names may.
std::string AttributeValue(std::string_view raw) {
  std::string out;
  std::size_t from = 0;
  // raw is split at each '<'. The pieces go through AppendText and each '<' becomes &lt;, so "a<b"
  // gives "a&lt;b".
  for (auto lt = raw.find('<'); lt != std::string_view::npos; lt = raw.find('<', from)) {
    AppendText(out, raw.substr(from, lt - from));
    out += "&lt;";
    from = lt + 1;
  }
  AppendText(out, raw.substr(from));
  return out;
}

// Up to 24 letters and digits after an optional '#', so "#ff0000" and "red" pass. Nothing else is
// allowed, so no ';' or quote can reach the style attribute it is written into.
bool IsColour(std::string_view c) {
  if (c.starts_with('#')) c.remove_prefix(1);
  return !c.empty() && c.size() <= 24 && std::all_of(c.begin(), c.end(), [](char ch) {
    return std::isalnum(static_cast<unsigned char>(ch));
  });
}

// What a tag of the source becomes: the HTML opening it and closing it; both empty to keep
// only the content. consumed: how much of the input after the tag the converter took itself
// (a link's or resource's content).
struct TConverted {
  std::string open;
  std::string close;
  std::size_t consumed = 0;
};
using TTagMap = std::function<TConverted(const TTag&, std::string_view rest)>;

std::string ConvertMarkup(std::string_view in, const TTagMap& map) {
  std::string out;
  // open is the stack of tags still open. A closing tag pops down to its match, writing the stored
  // closing HTML of each tag it pops.
  std::vector<std::pair<std::string, std::string>> open;  // name, closing HTML
  // How many of each name are open: a closing tag that matches none is dropped without a
  // walk down the stack, which would make a hostile entry's many stray tags quadratic.
  std::map<std::string, std::size_t, std::less<>> openCount;
  // pop writes the innermost closing HTML and keeps openCount in step, erasing a name whose count
  // reaches zero so that find answers "none open".
  const auto pop = [&] {
    out += open.back().second;
    if (--openCount[open.back().first] == 0) openCount.erase(open.back().first);
    open.pop_back();
  };
  std::size_t i = 0;
  std::size_t gt = 0;
  while (i < in.size()) {
    const auto lt = in.find('<', i);
    AppendText(out, in.substr(i, lt == std::string_view::npos ? std::string_view::npos : lt - i));
    if (lt == std::string_view::npos) break;
    // The first '>' after lt, found again only once lt has passed it: a run of '<' that are
    // no tags would otherwise search the same stretch for each of them.
    if (gt != std::string_view::npos && gt <= lt) gt = in.find('>', lt + 1);
    TTag tag;
    // When there is no later '>', or ParseTag refuses the content, the '<' is written as &lt; and
    // scanning resumes just after it, so "a < b" passes as text. "<!...>" and "<?...>" are dropped
    // whole.
    if (gt == std::string_view::npos || !ParseTag(in.substr(lt + 1, gt - lt - 1), tag)) {
      if (gt != std::string_view::npos && lt + 1 < in.size() &&
          (in[lt + 1] == '!' || in[lt + 1] == '?')) {
        i = gt + 1;  // comment or declaration
      } else {
        out += "&lt;";
        i = lt + 1;
      }
      continue;
    }
    i = gt + 1;
    if (tag.closing) {
      if (openCount.find(tag.name) == openCount.end()) continue;
      // Those opened inside it end with it; each pops once, so all of it is linear.
      while (open.back().first != tag.name) pop();
      pop();
      continue;
    }
    // The callback sees everything after the tag and may take some of it itself (kref, rref). Its
    // HTML is then closed at once, because that content will not be walked.
    TConverted c = map(tag, in.substr(i));
    i += c.consumed;
    out += c.open;
    // A self-closing tag, or one whose content was taken, never goes on the stack. Any other tag,
    // even one mapped to nothing, waits for its own closing tag, an enclosing one, or the end.
    if (tag.selfClosing || c.consumed > 0)
      out += c.close;
    else {
      ++openCount[tag.name];
      open.emplace_back(tag.name, std::move(c.close));
    }
  }
  while (!open.empty()) pop();
  return out;
}

// The content up to </name> and how much to skip past it.
std::pair<std::string_view, std::size_t> ContentUntil(std::string_view rest,
                                                      std::string_view name) {
  // The first "</" + name is found without regard to case, so nested tags of the same name are not
  // counted. Without one, all of rest is content and all of it is consumed.
  const std::string close = "</" + std::string(name);
  std::size_t at = 0;
  for (;;) {
    at = rest.find("</", at);
    if (at == std::string_view::npos) return {rest, rest.size()};
    if (FoldCompare(rest.substr(at, close.size()), close) == 0) break;
    at += 2;
  }
  // skip runs past the closing tag's '>', or to the end of rest when there is none.
  const auto gt = rest.find('>', at);
  return {rest.substr(0, at), gt == std::string_view::npos ? rest.size() : gt + 1};
}

bool IsSound(std::string_view name) {
  for (const char* ext : {".wav", ".mp3", ".ogg", ".spx", ".flac", ".oga", ".m4a"}) {
    if (name.size() >= std::strlen(ext) &&
        FoldCompare(name.substr(name.size() - std::strlen(ext)), ext) == 0)
      return true;
  }
  return false;
}

std::string ResourceLink(std::string_view name) {
  const std::string n = AttributeValue(name);
  if (IsSound(name)) return "<a href=\"sound://" + n + "\">" + n + "</a>";
  return "<img src=\"" + n + "\">";
}

// Tags that mean the same in HTML and are written back bare, so their attributes are dropped.
const char* const kSameTags[] = {"b",   "i",  "u",   "s",     "sub",
                                 "sup", "tt", "big", "small", "blockquote"};

bool SameTag(const std::string& name) {
  return std::find(std::begin(kSameTags), std::end(kSameTags), name) != std::end(kSameTags);
}

}  // namespace

// XDXF tags become HTML with classes named xdxf-*. Unknown tags, and iref links that are not http
// or https, keep only their content.
std::string XdxfToHtml(std::string_view xdxf) {
  return ConvertMarkup(xdxf, [](const TTag& tag, std::string_view rest) -> TConverted {
    const std::string& n = tag.name;
    if (SameTag(n)) return {"<" + n + ">", "</" + n + ">"};
    if (n == "br") return {"<br>", ""};
    if (n == "k") return {"<b class=\"xdxf-k\">", "</b>"};
    if (n == "c") {
      const std::string colour = tag.Attribute("c");
      if (IsColour(colour)) return {"<span style=\"color:" + colour + "\">", "</span>"};
      return {"<span class=\"xdxf-c\">", "</span>"};
    }
    if (n == "abr") return {"<i class=\"xdxf-abr\">", "</i>"};
    // A transcription is wrapped in square brackets outside its span.
    if (n == "tr") return {"[<span class=\"xdxf-tr\">", "</span>]"};
    if (n == "ex") return {"<span class=\"xdxf-ex\">", "</span>"};
    if (n == "co") return {"<span class=\"xdxf-co\">", "</span>"};
    if (n == "kref") {
      // A self-closing kref has no content and writes nothing; the same holds for rref below.
      if (tag.selfClosing) return {};
      const auto [content, skip] = ContentUntil(rest, "kref");
      std::string target = tag.Attribute("k");
      // Without a k attribute, the link goes to its own text.
      if (target.empty()) target = InnerText(content);
      // The link's text as plain text: converting it would recurse once per nested link.
      return {"<a href=\"bword://" + AttributeValue(target) + "\">" +
                  AttributeValue(InnerText(content)),
              "</a>", skip};
    }
    if (n == "rref") {
      if (tag.selfClosing) return {};
      const auto [content, skip] = ContentUntil(rest, "rref");
      return {ResourceLink(InnerText(content)), "", skip};
    }
    if (n == "iref") {
      // Attribute values reach the map unescaped, so the href goes through AttributeValue before
      // it is put inside quotes.
      const std::string href = tag.Attribute("href");
      if (href.starts_with("http://") || href.starts_with("https://"))
        return {"<a href=\"" + AttributeValue(href) + "\">", "</a>"};
    }
    return {};
  });
}

// Only span attributes that map to a few CSS properties are kept, and each colour must pass
// IsColour. Other Pango tags outside kSameTags keep just their content.
std::string PangoToHtml(std::string_view markup) {
  return ConvertMarkup(markup, [](const TTag& tag, std::string_view) -> TConverted {
    const std::string& n = tag.name;
    if (SameTag(n)) return {"<" + n + ">", "</" + n + ">"};
    if (n == "br") return {"<br>", ""};
    if (n != "span") return {};
    std::string style;
    for (const auto& [key, value] : tag.attributes) {
      if ((key == "foreground" || key == "fgcolor" || key == "color") && IsColour(value))
        style += "color:" + value + ";";
      else if ((key == "background" || key == "bgcolor") && IsColour(value))
        style += "background-color:" + value + ";";
      else if (key == "weight" && (value == "bold" || value == "heavy" || value == "ultrabold"))
        style += "font-weight:bold;";
      else if (key == "style" && (value == "italic" || value == "oblique"))
        style += "font-style:italic;";
      else if (key == "underline" && value != "none")
        style += "text-decoration:underline;";
    }
    return {style.empty() ? "<span>" : "<span style=\"" + style + "\">", "</span>"};
  });
}

namespace {

// Upper-case types hold binary data and give nothing. Lower-case types must be UTF-8 and are
// wrapped in a div whose class is "sd-" plus the type letter, e.g. "sd-m".
std::string FieldToHtml(char type, std::string_view data, const std::filesystem::path& file) {
  if (type >= 'A' && type <= 'Z') return {};  // sound, picture: nothing to show as text
  if (!IsUtf8(data)) Fail(file, "条目不是 UTF-8 文本");
  const std::string cls = std::string("sd-") + type;
  std::string body;
  switch (type) {
    case 'h':
      body = std::string(data);
      break;
    case 'g':
      body = PangoToHtml(data);
      break;
    case 'x':
      body = XdxfToHtml(data);
      break;
    case 't':
      body = "[" + EscapeText(data, kPlainText) + "]";
      break;
    case 'r':
      // Each line is "kind:name", and a line without ':' is skipped. img gives an image and snd a
      // sound link; any other kind gives a plain link to the name.
      for (std::size_t pos = 0; pos < data.size();) {
        auto end = data.find('\n', pos);
        if (end == std::string_view::npos) end = data.size();
        const std::string_view line = Trim(data.substr(pos, end - pos));
        pos = end + 1;
        const auto colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        const std::string_view kind = line.substr(0, colon);
        const std::string_view name = line.substr(colon + 1);
        if (kind == "img")
          body += "<img src=\"" + AttributeValue(name) + "\">";
        else if (kind == "snd")
          body += "<a href=\"sound://" + AttributeValue(name) + "\">" +
                  EscapeText(name, kPlainText) + "</a>";
        else
          body +=
              "<a href=\"" + AttributeValue(name) + "\">" + EscapeText(name, kPlainText) + "</a>";
      }
      break;
    default:
      body = EscapeText(data, kPlainText);  // m, l, y and the other texts
  }
  return "<div class=\"" + cls + "\">" + body + "</div>";
}

}  // namespace

// With a sametypesequence, each entry holds exactly those fields without type bytes, and the last
// field takes the rest of the data with no NUL or size. Without one, every field begins with its
// type byte. Lower-case fields end at a NUL, and upper-case ones start with a 4-byte big-endian
// size.
std::string FieldsToHtml(std::string_view data, std::string_view sametypesequence,
                         const std::filesystem::path& file) {
  std::string html;
  const auto take = [&](char type, bool last) {
    std::string_view field;
    if (!IsLetter(type)) Fail(file, "条目的字段类型无效");
    if (last) {
      field = data;
      data = {};
    } else if (type >= 'a' && type <= 'z') {
      const auto zero = data.find('\0');
      if (zero == std::string_view::npos) Fail(file, "条目的字段没有结尾");
      field = data.substr(0, zero);
      data.remove_prefix(zero + 1);
    } else {
      if (data.size() < 4) Fail(file, "条目的字段长度不完整");
      const std::uint32_t size = Be32(reinterpret_cast<const unsigned char*>(data.data()));
      // Comparing against data.size() - 4 cannot overflow: with 10 bytes left, a size of at most 6
      // fits.
      if (size > data.size() - 4) Fail(file, "条目的字段长度超出条目");
      field = data.substr(4, size);
      data.remove_prefix(4 + size);
    }
    html += FieldToHtml(type, field, file);
  };
  if (!sametypesequence.empty()) {
    for (std::size_t i = 0; i < sametypesequence.size(); ++i)
      take(sametypesequence[i], i + 1 == sametypesequence.size());
  } else {
    // Bytes left after the last field are read as another field's type, and one that is not a
    // letter fails in take.
    while (!data.empty()) {
      const char type = data.front();
      data.remove_prefix(1);
      take(type, false);
    }
  }
  return html;
}

}  // namespace userdict::stardict
