#pragma once

// What a word start, word end or fuzzy search asks the indexes for, taken from its typed
// description (search/Query.h), never read back out of its SQL text.

#include <cstddef>
#include <optional>
#include <string>

#include "search/Query.h"

namespace search::indexed {

// What a word start, word end or fuzzy search asks for.
struct TAsked {
  std::string text;   // the search text, unquoted
  std::size_t limit;  // rows at most
};

// What search asks for, when it is of mode and the indexes can serve it: a text without NUL
// (which ends a statement early) and a limit.
std::optional<TAsked> Asked(const TSearchStatement& search, TQuickMode mode);

}  // namespace search::indexed
