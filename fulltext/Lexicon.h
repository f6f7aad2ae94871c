#pragma once

// The words the full-text search knows from our dictionary: which English word a form belongs
// to (went -> go), and the Chinese headwords that cut a Chinese text into words. The builder
// writes them beside our index; every index, ours and the user's dictionaries', is cut with
// the same lexicon, so a query finds in each what it finds in ours.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// Xapian's headers stay out of ours: they refuse to follow Qt's.
namespace Xapian {
class Stem;
}

namespace fulltext {

// One word of a text: its index term, where it lies in the text (bytes) and its place among
// the text's words. Parts of a Chinese compound (坚持不懈: 坚持, 不懈) share its place.
struct TToken {
  std::string term;
  std::size_t begin = 0, end = 0;
  unsigned position = 0;
  bool part = false;  // a compound's part, found only by itself
};

// Copies share the words; each copy stems on its own, so one a thread.
class TLexicon {
 public:
  TLexicon();
  TLexicon(const TLexicon& other);
  TLexicon& operator=(const TLexicon& other);
  ~TLexicon();

  void AddForm(std::string form, std::string lemma);
  void AddChineseWord(std::string_view word);
  std::size_t Forms() const { return words_->lemmas.size(); }
  std::size_t ChineseWords() const { return words_->chinese.size(); }

  // One line a word: "F\tform\tlemma" or "Z\tword", UTF-8.
  void Save(const std::filesystem::path& file) const;
  // Throws std::runtime_error when the file cannot be read.
  static TLexicon Load(const std::filesystem::path& file);

  // The words of a text (UTF-8) with their places. Places jump by kSentenceGap at a sentence's
  // end so that a phrase or a near query never reaches into the next sentence.
  std::vector<TToken> Tokens(std::string_view text, unsigned firstPosition = 0) const;

  // The term of one English word: its lemma's stem.
  std::string EnglishTerm(std::string_view lowerWord) const;
  // A Chinese run cut into words, longest first from the left; characters no word holds stand
  // alone.
  std::vector<std::string> Segment(std::string_view chinese, std::size_t longest = 0) const;

  static constexpr unsigned kSentenceGap = 64;

 private:
  // Looked up by a view of the text, with no copy.
  struct THash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  struct TWords {
    std::unordered_map<std::string, std::string, THash, std::equal_to<>> lemmas;
    std::unordered_set<std::string, THash, std::equal_to<>> chinese;
    std::size_t longest = 1;  // characters of the longest Chinese word
  };
  TWords& Words();

  std::shared_ptr<TWords> words_;
  std::unique_ptr<Xapian::Stem> stem_;
  mutable std::unordered_map<std::string, std::string, THash, std::equal_to<>> stems_;
};

// A stop word (English "the", "of"; Chinese 的, 了) as a term.
bool StopTerm(std::string_view term);

// Whether a code point is one the Chinese segmentation cuts (CJK ideographs).
bool Ideograph(char32_t c);

// The next code point of UTF-8 text at i (advanced); U+FFFD for a broken byte.
char32_t NextCodePoint(std::string_view s, std::size_t& i);

// The characters of UTF-8 text: the bytes that start one.
std::size_t CodePoints(std::string_view s);

// A-Z lowered, every other byte kept: UTF-8 and GBK text pass unchanged.
inline char LowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
inline void LowerAscii(std::string& s) {
  for (char& c : s) c = LowerAscii(c);
}

}  // namespace fulltext
