#pragma once

// Word ends through the reversed titles and the kept ends.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "search/Asked.h"
#include "search/ListFill.h"
#include "search/StoreForm.h"

class TSQLiteDatabase;

namespace search::indexed {

// A word end's statement through the reversed titles, with the written like and order last;
// empty when no index can narrow it.
std::string WordEnd(const TAsked& w, const TIndexForm& form);

// How many reversed titles begin with one of the end's variants, counted up to cap for each.
std::string CandidateCount(const TAsked& w, const std::string& cap);

// A word end's matches, read from the reversed titles alone and put in id order here, cut at
// the limit: the written rows, as every match is a candidate and ids are unique. With after,
// only the matches after that id, appended to rows (which hold every match up to it). Nothing
// when the written scan, which stops at its limit, would be done sooner.
std::optional<std::vector<TFoundRow>> WordEndFromTitles(TSQLiteDatabase& db, const TAsked& w,
                                                        std::optional<std::int64_t> after = {},
                                                        std::vector<TFoundRow> rows = {});

// A word end on a store with enci_ends whose end is kept there: the kept rows in id order,
// filtered by the written like, until the limit; when they run out first and the list was
// cut, the matches after its last id from the reversed titles. Nothing when the end is not
// kept (it has few candidates, which the reversed titles hand over) or has no literal.
std::optional<std::vector<TFoundRow>> WordEndFromEnds(TSQLiteDatabase& db, const TAsked& w);

}  // namespace search::indexed
