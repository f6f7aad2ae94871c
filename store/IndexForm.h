#pragma once

// The word index store's schema, statement by statement, as the store writer writes it. A
// reader that finds exactly these texts in a store's schema knows what each index holds and
// may let its look-ups use them; a store of any other form gets the plain statements.

#include <optional>
#include <string>
#include <string_view>

#include "store/GbkChars.h"

namespace store {

inline constexpr const char* kIndexTableSql =
    "CREATE TABLE enci(id INTEGER PRIMARY KEY, title TEXT)";
inline constexpr const char* kTitleIndexSql = "CREATE INDEX enci_title ON enci(title)";
// The first character with its case folded. All headwords of one first letter share a key,
// and equal keys keep rowid (= id) order, so a one-letter search reads its rows in list order
// and stops at its limit.
inline constexpr const char* kFirstCharIndexSql =
    "CREATE INDEX enci_first ON enci(upper(substr(title,1,1)))";
// Every headword with its GBK characters in reverse order (gbk::ReverseChars): a word end
// becomes a prefix. The title rides along, so a word end reads its rows here and never has
// to visit the rows of enci, which lie scattered over the whole table.
inline constexpr const char* kReversedTableSql =
    "CREATE TABLE enci_reversed(rtitle TEXT, id INTEGER, title TEXT, PRIMARY KEY(rtitle, id)) "
    "WITHOUT ROWID";
// The same without the titles, as stores written before them hold it.
inline constexpr const char* kReversedIdsTableSql =
    "CREATE TABLE enci_reversed(rtitle TEXT, id INTEGER, PRIMARY KEY(rtitle, id)) WITHOUT ROWID";

// For every trigram of the headwords (store/Trigrams.h), the ids of those that hold it, in
// ascending order (store::EncodeIds): a fuzzy search reads the few candidates of a rare run
// of characters instead of every headword.
inline constexpr const char* kTrigramTableSql =
    "CREATE TABLE enci_trigrams(gram BLOB PRIMARY KEY, ids BLOB) WITHOUT ROWID";
// The same for every run of two characters, but only the first kBigramIds ids, as stores
// written before enci_pairs hold it: a fuzzy search whose text has no run of three reads its
// candidates up to the last of them here, and scans on from there only when they hold fewer
// matches than its limit.
inline constexpr const char* kBigramTableSql =
    "CREATE TABLE enci_bigrams(gram BLOB PRIMARY KEY, ids BLOB) WITHOUT ROWID";
inline constexpr std::size_t kBigramIds = 10000;
// What the writer writes in its place: for every run of two characters, the first kPairRows
// headwords by id that hold it with their titles, packed (store::PackRows). A fuzzy search
// whose text has no run of three finds its rows there without visiting enci, whose rows of
// one pair lie scattered over the whole table; one with many trigram candidates finds most of
// their titles there too.
inline constexpr const char* kPairTableSql =
    "CREATE TABLE enci_pairs(gram BLOB PRIMARY KEY, packed BLOB) WITHOUT ROWID";
inline constexpr std::size_t kPairRows = 10000;

// For every start of kMinSpanPrefix to kMaxSpanPrefix one-byte characters that headwords
// begin with (its letters upper-cased, SpanKey): the least and greatest id of those headwords and
// their number. A short word start learns the run of ids its matches lie in from one row
// instead of counting every candidate in enci_title.
inline constexpr const char* kPrefixSpanTableSql =
    "CREATE TABLE enci_spans(prefix TEXT PRIMARY KEY, lo INTEGER, hi INTEGER, n INTEGER) "
    "WITHOUT ROWID";
// Word starts of one to kMaxStartChars characters (store/Trigrams.h's characters, one-byte
// ones upper-cased: StartKeys) that more headwords begin with than a search for the start
// itself lists (StartKeptOver): the first kStartRows of those headwords by id, with their
// titles. Such a start reads its rows here in list order and stops at its limit; any other
// start has few enough candidates to read them all from enci_title and sort them by id.
inline constexpr const char* kStartsTableSql =
    "CREATE TABLE enci_starts(start BLOB, id INTEGER, title TEXT, PRIMARY KEY(start, id)) "
    "WITHOUT ROWID";
inline constexpr std::size_t kMaxStartChars = 4;
inline constexpr std::size_t kStartRows = 10000;
// The limit of a search for a start of this many bytes: 800 under two bytes, else 10000.
inline constexpr std::size_t StartKeptOver(std::size_t bytes) { return bytes < 2 ? 800 : 10000; }

// Word ends of one to kMaxStartChars characters that more headwords end with than a search
// for the end itself lists (StartKeptOver), under their characters last first (EndKeys): the
// first kStartRows of those headwords by id with their titles, packed (store::PackRows). Such an
// end reads its rows in list order and stops at its limit instead of reading every candidate from
// enci_reversed and sorting them by id.
inline constexpr const char* kEndsTableSql =
    "CREATE TABLE enci_ends(ending BLOB PRIMARY KEY, packed BLOB) WITHOUT ROWID";

// English headwords a misspelled word may be meant for, each under its first letter and
// (when another) its second, lower-cased, then its length in bytes and how common it is (1
// the commonest). A word within two edits of a text is at most two bytes longer or shorter,
// and unless both its first letters are wrong, one of them is one of the text's first two:
// two short ranges of keys hold every candidate.
inline constexpr const char* kSuggestTableSql =
    "CREATE TABLE enci_suggest(letter TEXT, len INTEGER, rank INTEGER, title TEXT, "
    "PRIMARY KEY(letter, len, rank, title)) WITHOUT ROWID";

// The letters a headword or a text is keyed under in enci_suggest: its first two characters
// that are ASCII letters, lower-cased, each once.
inline std::string SuggestLetters(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size() && i < 2; ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    if (c >= 'a' && c <= 'z' && out.find(c) == std::string::npos) out.push_back(c);
  }
  return out;
}

inline constexpr std::size_t kMinSpanPrefix = 2;
inline constexpr std::size_t kMaxSpanPrefix = 3;

// The key of the first n bytes of text in enci_spans: those bytes with ASCII letters upper-
// cased, as the like folds them; nothing when text is shorter or one of them is 0x80 or above
// (a byte of a double-byte character, which no one-byte start matches).
inline std::optional<std::string> SpanKey(std::string_view text, std::size_t n) {
  if (text.size() < n) return std::nullopt;
  std::string key(text.substr(0, n));
  for (char& c : key) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x80) return std::nullopt;
    c = static_cast<char>(gbk::UpperAscii(b));
  }
  return key;
}

}  // namespace store
