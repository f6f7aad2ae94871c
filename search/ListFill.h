#pragma once

// What one fill of the result list puts into the list and which entry it shows.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TSQLiteTable;

namespace search {

// Field widths of the list, in bytes of GBK text.
inline constexpr std::size_t kIdWidth = 8;
inline constexpr std::size_t kWordWidth = 25;

// The first width bytes of value; the cut may fall inside a double-byte character.
std::string CutBytes(std::string_view value, std::size_t width);

struct TFoundRow {
  std::string id;
  std::string title;
};

// A search's rows read in two parts: the first ones now, the others when wanted.
struct TFirstRows {
  std::vector<TFoundRow> rows;  // the first rows, as FindRows begins
  std::size_t total = 0;        // how many FindRows gives
  // The last of all those rows whose title is the search term, as BuildListFill compares
  // them; none when no row's is.
  std::optional<TFoundRow> exact;
  // The rows after the first ones: read with this statement on a connection of their own to
  // the same store (ReadRestRows), or, where it is empty, given by restKept from what the
  // look-up has read already.
  std::string rest;
  std::function<std::vector<TFoundRow>()> restKept;
};

// The id and title of every row of a word index result, from its current row on.
std::vector<TFoundRow> ReadFoundRows(TSQLiteTable& table);

struct TListFill {
  std::vector<std::string> ids;    // id field of each list row, in table order
  std::vector<std::string> words;  // the "单词" field: " " + title, cut
  std::string entryId;             // the entry to show
  bool exact = false;              // some row's title equals the search term
};

// Appends row to the list's fields as a fill does: its id and " " + its title, each cut to
// its width.
void AppendListRow(const TFoundRow& row, std::vector<std::string>& ids,
                   std::vector<std::string>& words);

// The list rows for the rows found, and the entry to show: the last row whose title equals
// the trimmed search term byte for byte, else the first row. rows must not be empty.
TListFill BuildListFill(const std::vector<TFoundRow>& rows, std::string_view searchTerm);

// The entry text (GBK markup) of id, read on a connection of its own to the entry store; none
// when the store has no such row. Store failures raise ESQLiteException.
std::optional<std::string> ReadEntryText(const std::string& id);

}  // namespace search
