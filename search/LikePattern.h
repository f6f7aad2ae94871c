#pragma once

// A like pattern as the GBK like reads it, and the SQL text of what an index can narrow it
// to: ranges of a column that begin with its literal characters, and n-gram keys.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace search::indexed {

// At most this many case variants of a literal are looked up; the like checks the rest.
inline constexpr std::size_t kMaxVariedLetters = 4;

// One character of a like pattern as the GBK like reads it: a wildcard, or a literal of one
// or two bytes.
struct TPatternChar {
  std::string_view bytes;
  bool wildcard;
};

std::vector<TPatternChar> PatternChars(std::string_view pattern);

// The literal characters, as one text, cut before the letter that would make more than
// kMaxVariedLetters letters to vary.
std::string VariedPrefix(const std::vector<TPatternChar>& literal);

// Every spelling of prefix with its one-byte letters in either case. Letters are only ever
// one-byte characters here: VariedPrefix keeps double-byte characters whole and never varies
// their bytes.
std::vector<std::string> CaseVariants(const std::vector<TPatternChar>& literal,
                                      const std::string& prefix);

// Built by appending: GCC 12 misreads "literal" + temporary in Release builds (-Wrestrict).
std::string Quoted(std::string_view bytes);

// "column begins with one of the variants", as ranges an index answers. Byte order is the
// column's order: the schema check guarantees TEXT with the binary collation.
std::string PrefixRanges(std::string_view column, const std::vector<std::string>& variants);

// A pattern's characters after its last wildcard, in order; they point into pattern.
std::vector<TPatternChar> LiteralTail(const std::string& pattern);

// The n-grams every match of pattern holds: those of each run of n or more literal
// characters, as the like reads the pattern's characters.
std::vector<std::string> PatternGrams(const std::string& pattern, std::size_t n);

// A byte string as an SQL BLOB literal.
std::string BlobLiteral(std::string_view bytes);

// Whether every byte of text is below 0x80.
bool IsAscii(std::string_view text);

}  // namespace search::indexed
