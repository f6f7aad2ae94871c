#pragma once

// The form of a word index: which of the store writer's indexes (store/IndexForm.h) it holds,
// exactly as the writer defines them.

class TSQLiteDatabase;

namespace search {

// What a word index offers beyond its table. All false for a store of any other form.
struct TIndexForm {
  bool titleIndex = false;          // enci_title over an enci of the writer's form
  bool firstCharIndex = false;      // enci_first
  bool reversedTitles = false;      // enci_reversed
  bool reversedWithTitles = false;  // and it holds the titles too
  bool trigrams = false;            // enci_trigrams
  bool prefixSpans = false;         // enci_spans
  bool suggestions = false;         // enci_suggest, the words offered for a misspelling
  bool starts = false;              // enci_starts
  bool bigrams = false;             // enci_bigrams
  bool ends = false;                // enci_ends, with reversed titles to read on in
  bool pairs = false;               // enci_pairs
  // id is the INTEGER PRIMARY KEY: one row per id, so a row found is the row the entry
  // statement finds.
  bool idIsKey = false;
};

// Reads the store's schema (three small queries).
TIndexForm ReadIndexForm(TSQLiteDatabase& db);

// The form of db's store, read once for the life of the connection and kept for the next
// ones while the file stays as it is: the program only reads the word index, and nothing
// changes its schema under a reader.
const TIndexForm& IndexFormOf(TSQLiteDatabase& db);

}  // namespace search
