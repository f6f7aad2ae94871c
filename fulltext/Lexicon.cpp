/*
 * Turns UTF-8 text into index terms. Runs of ASCII letters, digits and other-alphabet letters
 * become English words; each is lowered, mapped to its lemma through the lemma table, stemmed, and
 * cached in the copy that did the work. Runs of ideographs are cut greedily, longest match first,
 * against the Chinese word set. Compounds longer than two characters also give their shorter words
 * as extra tokens flagged as parts. Copies share the word tables through a shared pointer, and
 * Words() copies them before the first write. Each copy owns its own stemmer and cache.
 * Sentence-ending punctuation moves positions on by a gap.
 */
#include "fulltext/Lexicon.h"

#include <xapian.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace fulltext {
namespace {

// AddChineseWord drops longer words and Load caps longest at this, so by default Segment never
// tries a candidate of more than eight characters.
constexpr std::size_t kLongestWord = 8;    // characters; longer compounds are names
// A lemma longer than this is cut to 64 bytes and is not stemmed, so every English term stays well
// under Xapian's limit.
constexpr std::size_t kMaxTermBytes = 64;  // Xapian refuses terms past 245 bytes

// Apostrophes and hyphens are not word bytes, so "don't" gives the two words "don" and "t", while
// "mp3" stays one word.
bool AsciiWordByte(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Both the ASCII and the full-width forms count, as does a line break; a comma does not end a
// sentence.
bool SentenceEnd(char32_t c) {
  switch (c) {
    case U'.':
    case U'!':
    case U'?':
    case U';':
    case U'\n':
    case U'。':
    case U'！':
    case U'？':
    case U'；':
      return true;
    default:
      return false;
  }
}

// Letters of other alphabets (accented Latin, Greek, Cyrillic...) join an English word.
bool OtherLetter(char32_t c) {
  // 0xD7 and 0xF7 lie inside the Latin-1 letters but are the multiplication and division signs, so
  // they split words.
  return (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7) || (c >= 0x370 && c <= 0x52F);
}

}  // namespace

// Counts every byte that is not of the form 10xxxxxx: "坚持" is six bytes and gives 2.
std::size_t CodePoints(std::string_view s) {
  std::size_t n = 0;
  for (const char c : s)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  return n;
}

// The lead byte sets how many continuation bytes follow. A stray continuation byte or a lead of
// 0xF8 and up consumes just itself. A short or broken sequence stops at the bad byte, which is
// then read again as a lead. Example: C3 A9 gives 0x03, then (0x03 << 6) | 0x29 = 0xE9.
char32_t NextCodePoint(std::string_view s, std::size_t& i) {
  const auto b = static_cast<unsigned char>(s[i++]);
  if (b < 0x80) return b;
  int more = 0;
  char32_t c = 0;
  if ((b & 0xE0) == 0xC0) {
    more = 1;
    c = b & 0x1F;
  } else if ((b & 0xF0) == 0xE0) {
    more = 2;
    c = b & 0x0F;
  } else if ((b & 0xF8) == 0xF0) {
    more = 3;
    c = b & 0x07;
  } else {
    return 0xFFFD;
  }
  for (int k = 0; k < more; ++k) {
    if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return 0xFFFD;
    c = (c << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
  }
  return c;
}

// Chinese punctuation such as 。 falls outside these ranges, so it ends an ideograph run in Tokens.
bool Ideograph(char32_t c) {
  return (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) ||
         (c >= 0xF900 && c <= 0xFAFF) || (c >= 0x20000 && c <= 0x3134F);
}

// This is a linear scan over a few dozen entries. Chinese entries match whole segmented words.
bool StopTerm(std::string_view term) {
  // Stems, as the terms are: "was" is "be" through the forms, "this" stems to "this".
  static constexpr std::string_view kStop[] = {
      "a",    "an",    "and",   "are",  "as",   "at",  "be",   "but",  "by",   "for",   "from",
      "had",  "has",   "have",  "he",   "her",  "his", "i",    "in",   "into", "is",    "it",
      "its",  "of",    "on",    "or",   "she",  "so",  "than", "that", "the",  "their", "them",
      "then", "there", "these", "they", "this", "to",  "was",  "we",   "were", "which", "with",
      "you",  "的",    "了",    "是",   "在",   "和",  "也",   "与"};
  return std::find(std::begin(kStop), std::end(kStop), term) != std::end(kStop);
}

TLexicon::TLexicon()
    : words_(std::make_shared<TWords>()), stem_(std::make_unique<Xapian::Stem>("english")) {}

// Sharing words_ leaves the tables uncopied until one side writes; the stemmer and the empty cache
// are this copy's own.
TLexicon::TLexicon(const TLexicon& other)
    : words_(other.words_), stem_(std::make_unique<Xapian::Stem>("english")) {}

TLexicon::~TLexicon() = default;

// The cache is cleared because its terms came from the lemmas this lexicon held before.
TLexicon& TLexicon::operator=(const TLexicon& other) {
  words_ = other.words_;
  stems_.clear();
  return *this;
}

// When another lexicon shares the tables, a private copy is taken first, so additions never show
// through in copies made earlier. The cache is dropped because a new form can change a word's
// term.
TLexicon::TWords& TLexicon::Words() {
  if (words_.use_count() > 1) words_ = std::make_shared<TWords>(*words_);
  stems_.clear();
  return *words_;
}

void TLexicon::AddForm(std::string form, std::string lemma) {
  // emplace keeps the first lemma given for a form, so a later pair for "went" leaves "go" in
  // place.
  if (form.empty() || lemma.empty() || form == lemma) return;
  Words().lemmas.emplace(std::move(form), std::move(lemma));
}

void TLexicon::AddChineseWord(std::string_view word) {
  const std::size_t n = CodePoints(word);
  // Only words of two to eight ideographs are kept; a single character needs no entry, since
  // Segment lets it stand alone.
  if (n < 2 || n > kLongestWord) return;
  std::size_t i = 0;
  while (i < word.size())
    if (!Ideograph(NextCodePoint(word, i))) return;
  TWords& w = Words();
  w.chinese.emplace(word);
  w.longest = std::max(w.longest, n);
}

void TLexicon::Save(const std::filesystem::path& file) const {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  std::vector<std::string> lines;
  lines.reserve(words_->lemmas.size() + words_->chinese.size());
  for (const auto& [form, lemma] : words_->lemmas) lines.push_back("F\t" + form + '\t' + lemma);
  for (const auto& word : words_->chinese) lines.push_back("Z\t" + word);
  // Sorted, so that two builds of the same data write the same file.
  std::sort(lines.begin(), lines.end());
  for (const auto& line : lines) out << line << '\n';
  out.close();
  // close flushes the stream, so checking after it also catches a write that failed.
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

// Lines are taken as written, without AddForm's or AddChineseWord's checks. A malformed line is
// skipped, and the lemma is everything after the second tab.
TLexicon TLexicon::Load(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  TLexicon lexicon;
  TWords& w = lexicon.Words();
  std::string line;
  while (std::getline(in, line)) {
    if (line.size() < 3 || line[1] != '\t') continue;
    const std::string_view rest = std::string_view(line).substr(2);
    if (line[0] == 'F') {
      const std::size_t tab = rest.find('\t');
      if (tab == std::string_view::npos) continue;
      w.lemmas.emplace(std::string(rest.substr(0, tab)), std::string(rest.substr(tab + 1)));
    } else if (line[0] == 'Z') {
      w.chinese.emplace(rest);
      // longest is capped as AddChineseWord caps it, even when the file holds a longer word.
      w.longest = std::max(w.longest, std::min(CodePoints(rest), kLongestWord));
    }
  }
  return lexicon;
}

// This is const and fills the mutable cache, so one copy must not be used from two threads. For
// example, "went" finds the lemma "go", which is stemmed to "go"; "running", having no lemma, is
// stemmed to "run". An empty stem falls back to the lemma.
std::string TLexicon::EnglishTerm(std::string_view lowerWord) const {
  if (const auto cached = stems_.find(lowerWord); cached != stems_.end()) return cached->second;
  const std::string word(lowerWord);
  std::string lemma = word;
  if (const auto found = words_->lemmas.find(lowerWord); found != words_->lemmas.end())
    lemma = found->second;
  std::string term =
      lemma.size() > kMaxTermBytes ? lemma.substr(0, kMaxTermBytes) : (*stem_)(lemma);
  if (term.empty()) term = lemma;
  // The cache is bounded: a hostile text of endless new words must not grow it.
  if (stems_.size() > 200000) stems_.clear();
  stems_.emplace(word, term);
  return term;
}

// At each character, lengths from min(longest, remaining) down to 2 are tried, and the first one
// in the set wins. With 学生, 活动 and 生活 known, "学生活动" tries 学生活动, then 学生活, then finds 学生; it then
// takes 活动.
std::vector<std::string> TLexicon::Segment(std::string_view chinese, std::size_t longest) const {
  if (longest == 0) longest = words_->longest;
  // Where each character starts.
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < chinese.size();) {
    starts.push_back(i);
    NextCodePoint(chinese, i);
  }
  // This end sentinel keeps starts[at + n] valid for the last character.
  starts.push_back(chinese.size());
  const std::size_t count = starts.size() - 1;
  std::vector<std::string> words;
  for (std::size_t at = 0; at < count;) {
    std::size_t take = 1;
    for (std::size_t n = std::min(longest, count - at); n >= 2; --n) {
      const std::string_view candidate = chinese.substr(starts[at], starts[at + n] - starts[at]);
      if (words_->chinese.find(candidate) != words_->chinese.end()) {
        take = n;
        break;
      }
    }
    words.emplace_back(chinese.substr(starts[at], starts[at + take] - starts[at]));
    at += take;
  }
  return words;
}

std::vector<TToken> TLexicon::Tokens(std::string_view text, unsigned firstPosition) const {
  std::vector<TToken> tokens;
  unsigned position = firstPosition;
  bool sentenceOpen = false;
  // The gap is added once after some words, so "?!" adds one gap and a leading "." adds none. In
  // "Go. Run", go is at 0 and run at 1 + 64 = 65.
  const auto endSentence = [&] {
    if (sentenceOpen) position += kSentenceGap;
    sentenceOpen = false;
  };
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t begin = i;
    const char32_t c = NextCodePoint(text, i);
    if (c < 0x80 ? AsciiWordByte(static_cast<unsigned char>(c)) : OtherLetter(c)) {
      std::size_t end = i;
      while (end < text.size()) {
        std::size_t next = end;
        const char32_t d = NextCodePoint(text, next);
        if (!(d < 0x80 ? AsciiWordByte(static_cast<unsigned char>(d)) : OtherLetter(d))) break;
        end = next;
      }
      std::string word(text.substr(begin, end - begin));
      LowerAscii(word);
      // begin and end are byte offsets into the text as given; lowering touches only ASCII, so
      // lengths match.
      tokens.push_back({EnglishTerm(word), begin, end, position++, false});
      sentenceOpen = true;
      i = end;
    } else if (Ideograph(c)) {
      std::size_t end = i;
      while (end < text.size()) {
        std::size_t next = end;
        if (!Ideograph(NextCodePoint(text, next))) break;
        end = next;
      }
      std::size_t at = begin;
      for (const std::string& word : Segment(text.substr(begin, end - begin))) {
        tokens.push_back({word, at, at + word.size(), position, false});
        // A compound's parts, cut by the shorter words, are found at its place too: 坚持 in
        // 坚持不懈, but never a word across two (生活 in 学生活动, 学生 + 活动).
        const std::size_t chars = CodePoints(word);
        if (chars > 2) {
          std::size_t partAt = at;
          // Capping longest at chars - 1 keeps the whole word from matching itself. One-character
          // pieces are dropped, so 坚持不懈 yields the parts 坚持 and 不懈.
          for (const std::string& piece : Segment(word, chars - 1)) {
            if (CodePoints(piece) >= 2)
              tokens.push_back({piece, partAt, partAt + piece.size(), position, true});
            partAt += piece.size();
          }
        }
        // Position advances once per word, never per part, so parts share their compound's place.
        ++position;
        at += word.size();
      }
      sentenceOpen = true;
      i = end;
    } else if (SentenceEnd(c)) {
      endSentence();
    }
  }
  return tokens;
}

}  // namespace fulltext
