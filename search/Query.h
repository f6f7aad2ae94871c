#pragma once

// The SQL statements of the search and the result list, built from the user's GBK text.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace search {

// Removes every leading and trailing byte up to and including 0x20; bytes of 0x80 and above
// (halves of double-byte characters, a full-width space) always stay.
std::string TrimBlank(std::string_view text);

// A typed or handed-in text (GBK) as the search takes it: without NUL characters, for a
// statement ends at a NUL, so one pasted into a box would cut it short; then trimmed.
std::string SearchText(std::string gbk);

// The text as the inside of an SQL string literal: every single quote doubled, so that no
// text can end the literal early or add to the statement.
std::string SqlLiteralText(std::string_view text);

// "800" for a text under 2 bytes, else "10000".
std::string RowLimit(std::string_view text);

// The quick search modes, one per radio button r1..r4.
enum class TQuickMode { WordStart, WordEnd, Fuzzy, Exact };

// A statement of the search as the store runs it (sql), with what it asks for: the indexed
// path chooses by mode, text and limit and never reads them back out of sql. A statement
// without a mode (the start-up listing, one handed in as text) runs as written.
struct TSearchStatement {
  std::optional<TQuickMode> mode;
  std::string text;                  // the trimmed text, as typed (quotes not doubled)
  std::optional<std::size_t> limit;  // rows at most; none for the exact search
  std::string sql;
};

// The search of the incremental search for a trimmed text.
TSearchStatement IncrementalSearch(std::string_view text);
// The search of the quick search in mode for a trimmed text.
TSearchStatement QuickSearch(TQuickMode mode, std::string_view text);
// The same with another row limit (ignored by the exact search, which has none).
TSearchStatement QuickSearch(TQuickMode mode, std::string_view text, std::size_t limit);
// sql as a statement without a mode: it runs as written.
TSearchStatement WrittenStatement(std::string sql);
// sql handed in as text: the word start, word end or fuzzy search it is byte for byte, as
// QuickSearch writes it with some limit of at most nine digits; else without a mode.
TSearchStatement DescribeStatement(std::string_view sql);

// The statement of the incremental search for a trimmed text.
std::string IncrementalStatement(std::string_view text);
// The statement of the quick search in mode for a trimmed text.
std::string QuickStatement(TQuickMode mode, std::string_view text);
// The one-row look-up of an entry by its id.
std::string EntryStatement(std::string_view id);

}  // namespace search
