#include "search/Query.h"

#include <utility>

namespace search {

namespace {

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 0x20; }

}  // namespace

std::string TrimBlank(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  return std::string(text.substr(begin, end - begin));
}

std::string SearchText(std::string gbk) {
  std::erase(gbk, '\0');
  return TrimBlank(gbk);
}

std::string SqlLiteralText(std::string_view text) {
  // A quote byte (0x27) is never the second half of a GBK character, so a byte scan is safe.
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    out += c;
    if (c == '\'') out += '\'';
  }
  return out;
}

namespace {

// The fixed pieces around the text and before the limit, capitals and spaces as they run.
struct TPieces {
  std::string_view head, tail;
};

TPieces PiecesOf(TQuickMode mode) {
  switch (mode) {
    case TQuickMode::WordStart:
      return {"SELECT * FROM enci where title like '", "%' order by id asc limit "};
    case TQuickMode::WordEnd:
      return {"select * from enci where title like '%", "' order by id asc  limit "};
    case TQuickMode::Fuzzy:
      return {"select * from enci where title like '%", "%' order by id asc limit  "};
    case TQuickMode::Exact:
      break;
  }
  return {"select * from enci where title = '", "' order by id asc "};
}

std::size_t LimitOf(std::string_view text) { return text.size() < 2 ? 800 : 10000; }

// The text inside a literal whose quotes are all doubled; nothing for a lone quote (which
// would end the literal early) or a NUL (which would end the statement).
std::optional<std::string> Unquoted(std::string_view inside) {
  std::string text;
  for (std::size_t i = 0; i < inside.size(); ++i) {
    const char c = inside[i];
    if (c == '\0') return std::nullopt;
    if (c == '\'') {
      if (i + 1 == inside.size() || inside[i + 1] != '\'') return std::nullopt;
      ++i;
    }
    text += c;
  }
  return text;
}

// sql as the search of mode, when it is one.
std::optional<TSearchStatement> Described(std::string_view sql, TQuickMode mode) {
  const TPieces pieces = PiecesOf(mode);
  if (!sql.starts_with(pieces.head)) return std::nullopt;
  const std::size_t at = sql.rfind(pieces.tail);
  if (at == std::string_view::npos || at < pieces.head.size()) return std::nullopt;
  const std::string_view digits = sql.substr(at + pieces.tail.size());
  if (digits.empty() || digits.size() > 9) return std::nullopt;
  std::size_t limit = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    limit = 10 * limit + static_cast<std::size_t>(c - '0');
  }
  const auto text = Unquoted(sql.substr(pieces.head.size(), at - pieces.head.size()));
  if (!text) return std::nullopt;
  // Written again, it must be the same bytes (no leading zeros in the limit, say).
  TSearchStatement search = QuickSearch(mode, *text, limit);
  if (search.sql != sql) return std::nullopt;
  return search;
}

}  // namespace

std::string RowLimit(std::string_view text) { return std::to_string(LimitOf(text)); }

TSearchStatement IncrementalSearch(std::string_view text) {
  return QuickSearch(TQuickMode::WordStart, text);
}

TSearchStatement QuickSearch(TQuickMode mode, std::string_view text) {
  return QuickSearch(mode, text, LimitOf(text));
}

TSearchStatement QuickSearch(TQuickMode mode, std::string_view text, std::size_t limit) {
  const TPieces pieces = PiecesOf(mode);
  TSearchStatement search{mode, std::string(text), std::nullopt, std::string(pieces.head)};
  search.sql.append(SqlLiteralText(text)).append(pieces.tail);
  if (mode != TQuickMode::Exact) {
    search.limit = limit;
    search.sql.append(std::to_string(limit));
  }
  return search;
}

TSearchStatement WrittenStatement(std::string sql) {
  return {std::nullopt, std::string(), std::nullopt, std::move(sql)};
}

TSearchStatement DescribeStatement(std::string_view sql) {
  for (const TQuickMode mode : {TQuickMode::WordStart, TQuickMode::WordEnd, TQuickMode::Fuzzy}) {
    if (auto search = Described(sql, mode)) return std::move(*search);
  }
  return WrittenStatement(std::string(sql));
}

std::string IncrementalStatement(std::string_view text) { return IncrementalSearch(text).sql; }

std::string QuickStatement(TQuickMode mode, std::string_view text) {
  return QuickSearch(mode, text).sql;
}

std::string EntryStatement(std::string_view id) {
  return "SELECT * FROM enci where id='" + SqlLiteralText(id) + "' limit 1";
}

}  // namespace search
