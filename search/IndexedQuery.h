#pragma once

// The search statements as they run. Where the word index carries the indexes of the store
// writer (store/IndexForm.h), a word-start or word-end statement of Query.h is replaced by one
// that reaches the same rows, in the same order, through an index instead of a scan of every
// headword; the written like stays as the last filter, so the index only has to narrow.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "search/ListFill.h"
#include "search/Query.h"
#include "search/StoreForm.h"

class TSQLiteDatabase;

namespace search {

// The statement to run in place of search's written one. Anything this cannot prove
// equivalent (other modes, a text that starts with a wildcard, a form without the index)
// comes back as written.
std::string IndexedStatement(const TSearchStatement& search, const TIndexForm& form);

// The statement to run on db in place of search's: the store's form read, a short word start
// whose candidates lie in a short run of ids read as that run (no sort), and a word end with
// so many candidates that the written scan, which stops at its limit, is quicker left as
// written.
std::string IndexedStatement(TSQLiteDatabase& db, const TSearchStatement& search);
// The same on db taken to be of form, which must not claim more than db holds.
std::string IndexedStatement(TSQLiteDatabase& db, const TSearchStatement& search,
                             const TIndexForm& form);

// The rows of a search on db, as ReadFoundRows reads them from the
// statement's own table: the indexed statement's rows; for a word start on a store with
// enci_starts, the rows of its start read there in id order, or its candidates read from
// enci_title and put in id order here; for a word end on a store whose
// reversed titles hold the titles, the matches read there alone and put in id order here
// (SQLite's sorter takes several times as long for the same order), or, when its end is kept
// in enci_ends, the kept rows in id order until the limit and the candidates after them only
// when they run out; for a fuzzy search with a
// run of three literal characters on a store with trigrams, the rows of the ids that hold
// every trigram of the text, looked up in id order until the limit is reached; for one whose
// runs are of two characters at most, the rows kept in enci_pairs for every pair of the text
// that all of them hold (or, on a store with bigrams only, the same through the first ids of
// each pair's holders), and the scan on from the last of them when they run out.
std::vector<TFoundRow> FindRows(TSQLiteDatabase& db, const TSearchStatement& search);

// The first `first` rows of search on db and what FindRows would tell of the others, without
// reading them, for a list that shows its first rows before the others are wanted. Only for a
// word start without wildcards whose rows are kept in enci_starts up to its limit (a start
// typed into the search box, of up to four one-byte characters); nothing for any other search
// or for a limit of `first` or fewer. term: the search term the list compares titles with.
std::optional<TFirstRows> FindFirstRows(TSQLiteDatabase& db, const TSearchStatement& search,
                                        std::string_view term, std::size_t first);
// The rows after the first ones, as FindRows gives them, read with TFirstRows::rest.
std::vector<TFoundRow> ReadRestRows(TSQLiteDatabase& db, const std::string& rest);

// The same for a statement handed in as text, taken as DescribeStatement describes it.
std::string IndexedStatement(std::string_view statement, const TIndexForm& form);
std::string IndexedStatement(TSQLiteDatabase& db, std::string_view statement);
std::string IndexedStatement(TSQLiteDatabase& db, std::string_view statement,
                             const TIndexForm& form);
std::vector<TFoundRow> FindRows(TSQLiteDatabase& db, std::string_view statement);

}  // namespace search
