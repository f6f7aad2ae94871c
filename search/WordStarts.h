#pragma once

// Word starts through the indexes: the statement over the title or first-character index,
// the run of ids a short start's candidates lie in, and the rows of the kept starts.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "search/Asked.h"
#include "search/ListFill.h"
#include "search/StoreForm.h"

class TSQLiteDatabase;

namespace search::indexed {

// What the indexes can use of a word-start text. Nothing in it points into the text.
struct TStartPrefix {
  std::size_t chars = 0;               // literal characters before the first wildcard
  std::optional<char> firstChar;       // that character, when it is all and one byte below 0x80
  std::vector<std::string> variants;   // every case spelling of the varied prefix
  std::optional<std::string> spanKey;  // its key in enci_spans, when it can have one
};

// What the indexes can use of w's text.
TStartPrefix StartPrefix(const TAsked& w);

// A word start's statement through the first-character or title index, with the written like
// and order last; empty when no index can narrow it.
std::string WordStart(const TAsked& w, const TStartPrefix& prefix, const TIndexForm& form);

// A word start whose candidates lie in a short run of ids: that run read in id order, where
// the limit ends the look-up, instead of every candidate sorted by id first. Every match is a
// candidate, so none lies outside the run. Nothing when the run is long or empty, or when the
// first-character index already hands the rows over in id order.
std::string WordStartById(TSQLiteDatabase& db, const TAsked& w, const TStartPrefix& prefix,
                          const TIndexForm& form);

// A word start's rows on a store with enci_starts. A start kept there gives its rows in id
// order, filtered by the written like, until the limit; when they run out first (a wildcard
// or a longer text filtered them), the candidates after the last id read come from enci_title.
// Any other start has few candidates: all of them from enci_title, put in id order here.
// Nothing when the text begins with a wildcard (the written scan stops at its limit sooner).
std::optional<std::vector<TFoundRow>> WordStartRows(TSQLiteDatabase& db, const TAsked& w);

// The first `first` rows of a word start whose list is its rows kept in enci_starts, the
// rest to be read later: see FindFirstRows.
std::optional<TFirstRows> WordStartFirstRows(TSQLiteDatabase& db, const TAsked& w,
                                             const std::string& term, std::size_t first);

}  // namespace search::indexed
