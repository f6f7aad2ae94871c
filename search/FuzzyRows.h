#pragma once

// Fuzzy searches through the lists of the n-grams every match holds.

#include <optional>
#include <vector>

#include "search/Asked.h"
#include "search/ListFill.h"

class TSQLiteDatabase;

namespace search::indexed {

// A fuzzy search's rows through the trigrams: the ids that hold every trigram of the text are
// the candidates, and every match is one of them; their rows are looked up in id order, in
// batches, with the written like as the filter, until the limit is reached. Nothing when the
// text has no run of three characters, or when the written scan would be done sooner.
std::optional<std::vector<TFoundRow>> FuzzyFromTrigrams(TSQLiteDatabase& db, const TAsked& w,
                                                        bool pairs);

// A fuzzy search with runs of two characters but none of three, through the first ids of each
// pair's holders: up to the least of the last ids of the lists that may be cut, the ids in
// every list are the candidates, looked up as above; after it, if the limit is not reached,
// the written scan reads on. Nothing when the text has no run of two characters.
std::optional<std::vector<TFoundRow>> FuzzyFromBigrams(TSQLiteDatabase& db, const TAsked& w);

// A fuzzy search with runs of two characters but none of three, through the rows kept for
// each pair: up to the least of the last ids of the lists that were cut, the rows in every
// list are the candidates, every match among them, filtered by the written like in id order
// until the limit; after it, if the limit is not reached, the written scan reads on. Nothing
// when the text has no run of two characters.
std::optional<std::vector<TFoundRow>> FuzzyFromPairs(TSQLiteDatabase& db, const TAsked& w);

}  // namespace search::indexed
