#include "search/LikePattern.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "search/Query.h"
#include "store/GbkChars.h"
#include "store/Trigrams.h"

namespace search::indexed {
namespace {

// The smallest text above every text that begins with prefix, or nothing when prefix is all
// 0xFF bytes and no text is.
std::optional<std::string> PrefixEnd(std::string prefix) {
  while (!prefix.empty()) {
    auto& last = reinterpret_cast<unsigned char&>(prefix.back());
    if (last != 0xFF) {
      ++last;
      return prefix;
    }
    prefix.pop_back();
  }
  return std::nullopt;
}

}  // namespace

std::vector<TPatternChar> PatternChars(std::string_view pattern) {
  std::vector<TPatternChar> chars;
  for (std::size_t i = 0; i < pattern.size();) {
    const char c = pattern[i];
    const std::size_t n = (c == '%' || c == '_') ? 1 : gbk::CharLen(pattern, i);
    chars.push_back({pattern.substr(i, n), c == '%' || c == '_'});
    i += n;
  }
  return chars;
}

std::string VariedPrefix(const std::vector<TPatternChar>& literal) {
  std::string prefix;
  std::size_t letters = 0;
  for (const auto& ch : literal) {
    const bool letter =
        ch.bytes.size() == 1 && gbk::IsAsciiLetter(static_cast<unsigned char>(ch.bytes[0]));
    if (letter && ++letters > kMaxVariedLetters) break;
    prefix += ch.bytes;
  }
  return prefix;
}

std::vector<std::string> CaseVariants(const std::vector<TPatternChar>& literal,
                                      const std::string& prefix) {
  std::vector<std::string> variants{std::string()};
  std::size_t done = 0;
  for (const auto& ch : literal) {
    if (done >= prefix.size()) break;
    const bool letter =
        ch.bytes.size() == 1 && gbk::IsAsciiLetter(static_cast<unsigned char>(ch.bytes[0]));
    const std::size_t count = variants.size();
    for (std::size_t v = 0; v < count; ++v) {
      if (letter) variants.push_back(variants[v] + static_cast<char>(ch.bytes[0] ^ 0x20));
      variants[v] += ch.bytes;
    }
    done += ch.bytes.size();
  }
  return variants;
}

std::string Quoted(std::string_view bytes) {
  std::string quoted(1, '\'');
  quoted.append(SqlLiteralText(bytes)).append(1, '\'');
  return quoted;
}

std::string PrefixRanges(std::string_view column, const std::vector<std::string>& variants) {
  std::string where;
  for (const auto& v : variants) {
    if (!where.empty()) where += " OR ";
    where.append("(").append(column).append(" >= ").append(Quoted(v));
    if (const auto end = PrefixEnd(v))
      where.append(" AND ").append(column).append(" < ").append(Quoted(*end));
    where.append(")");
  }
  return where;
}

std::vector<TPatternChar> LiteralTail(const std::string& pattern) {
  std::vector<TPatternChar> literal;
  for (const auto& ch : PatternChars(pattern)) {
    if (ch.wildcard) {
      literal.clear();
    } else {
      literal.push_back(ch);
    }
  }
  return literal;
}

std::vector<std::string> PatternGrams(const std::string& pattern, std::size_t n) {
  std::vector<std::string> grams;
  std::vector<std::string> run;
  const auto endRun = [&] {
    for (std::size_t i = 0; i + n <= run.size(); ++i) {
      std::string gram;
      for (std::size_t k = 0; k < n; ++k) gram += run[i + k];
      grams.push_back(std::move(gram));
    }
    run.clear();
  };
  for (const auto& ch : PatternChars(pattern)) {
    if (ch.wildcard) {
      endRun();
    } else {
      run.push_back(store::FoldedChar(ch.bytes));
    }
  }
  endRun();
  std::sort(grams.begin(), grams.end());
  grams.erase(std::unique(grams.begin(), grams.end()), grams.end());
  return grams;
}

std::string BlobLiteral(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string literal = "x'";
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    literal += kHex[b >> 4];
    literal += kHex[b & 0x0F];
  }
  return literal + "'";
}

bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace search::indexed
