#pragma once

// The Chinese entries: one per simplified headword CEDICT gives, with the English
// headwords it translates, and one per traditional form that differs.

#include <string>
#include <unordered_set>
#include <vector>

#include "tools/dictbuild/EnglishEntries.h"

namespace enci {

// The commonest first (see ChineseOrder). englishLower: the English headwords in lower case (a
// CEDICT headword in Latin letters equal to one is left out).
std::vector<Row> ChineseRows(const SourceData& data, const EnglishBuilder& english,
                             const std::unordered_set<std::string>& englishLower, Counts& counts);

}  // namespace enci
