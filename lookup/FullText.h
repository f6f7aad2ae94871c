#pragma once

// The 全文 search as the windows take it: the rows of the full-text library's answer as Qt text,
// the match marked in characters, and where each row leads.

#include <QString>
#include <cstdint>
#include <utility>
#include <vector>

namespace lookup {

// One sentence or sense that matched.
struct TFullTextRow {
  QString text;                            // the sentence or sense
  std::vector<std::pair<int, int>> marks;  // the match in text: [begin, end), in QChars
  QString headword, dictionary;
  bool ours = true;          // our entry (entryId, block), else a user dictionary's article
  std::int64_t entryId = 0;  // ours
  unsigned block = 0;        // ours: which block of the entry matched
};

struct TFullTextFound {
  bool searched = false;  // false: the query was refused, message says why
  bool more = false;      // more matches than rows
  QString message;        // for the user; empty when there is nothing to say
  std::vector<TFullTextRow> rows;
};

}  // namespace lookup
