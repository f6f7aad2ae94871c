#pragma once

// Reading the rows a look-up finds, one by one, into the list's rows in id order.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "search/ListFill.h"
#include "store/Trigrams.h"

class TSQLiteDatabase;

namespace search::indexed {

// Rows found by a look-up, before they take the list's form. The titles share one buffer:
// a word end may read tens of thousands of candidates and keep only the first by id.
struct TMatches {
  struct TMatch {
    std::int64_t id;
    std::size_t at;    // where the title starts in titles
    std::size_t size;  // its bytes
  };
  std::vector<TMatch> rows;
  std::string titles;
};

// Reads the (id, title) rows of sql and keeps those whose title is like pattern, as the
// like() of the store's connections would, or every row when pattern is empty; the rows are
// seen one by one, not held as a table. Returns false, having stopped, once it has seen
// `most` rows.
bool ReadMatches(TSQLiteDatabase& db, const std::string& sql, const std::string& pattern,
                 std::size_t most, TMatches& matches);

// The rows of a statement over enci's own columns (id, title), read one by one, as a table
// of them would read.
std::vector<TFoundRow> ReadIdsAndTitles(TSQLiteDatabase& db, const std::string& sql);

// Where the first `most` of found lie in id order: their places in found.rows, in that order.
std::vector<std::size_t> IdOrder(const TMatches& found, std::size_t most);

// The row of found at place.
TFoundRow MatchRow(const TMatches& found, std::size_t place);

// Appends found to rows in id order until rows holds limit of them. Ids and places are
// sorted, not the rows, and only the rows kept become strings.
void AppendInIdOrder(const TMatches& found, std::size_t limit, std::vector<TFoundRow>& rows);

// The packed lists of keys in table, whose key column is column, as stored; fewer than keys
// when the table lacks some of them.
std::vector<std::string> PackedLists(TSQLiteDatabase& db, const char* table, const char* column,
                                     const std::vector<std::string>& keys);

// A kept row as the list reads it: its text ends at its first zero byte, as a table's does.
TFoundRow KeptRow(const store::TPackedRow& row);

// The rows of candidates (ascending ids) like pattern appended to rows in id order, looked up
// in batches until rows holds limit of them.
void LookUpInIdOrder(TSQLiteDatabase& db, const std::vector<std::int64_t>& candidates,
                     const std::string& pattern, std::size_t limit, std::vector<TFoundRow>& rows,
                     std::size_t from = 0);

// Appends the rows after id horizon that are like pattern to rows, scanning enci in id order,
// until rows holds limit of them.
void ScanOnAfter(TSQLiteDatabase& db, std::int64_t horizon, const std::string& pattern,
                 std::size_t limit, std::vector<TFoundRow>& rows);

}  // namespace search::indexed
