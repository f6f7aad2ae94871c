#pragma once

// The full-text search: words or a quoted phrase, English or Chinese, across the indexes of
// our dictionary and the user's dictionaries. A phrase found whole comes first, then its words
// near one another, then its words anywhere in a text; within each, the dictionaries in the
// user's order (ours first), and in each dictionary the commonest headword first (ours) or the
// file's order (the user's).

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fulltext/Lexicon.h"

namespace userdict {
class TUserDictionary;
}
namespace Xapian {
class Database;
}

namespace fulltext {

// One dictionary to search.
struct TSource {
  std::string name;                // shown beside each result
  std::filesystem::path database;  // its index
  // A user dictionary's file, for the article's text; null for ours.
  std::shared_ptr<const userdict::TUserDictionary> dictionary;
  // Ours: the folder of enci.edt and enci.dbf, for the headword and the block's text.
  std::filesystem::path stores;
};

struct TResult {
  std::size_t source = 0;  // in the sources searched
  std::string dictionary, headword;
  std::string text;  // the sentence or sense that matched, UTF-8
  std::vector<std::pair<std::size_t, std::size_t>> marks;  // the match in text: [begin, end)
  int rank = 0;  // 0 the phrase whole, 1 its words near one another, 2 anywhere
  // Where to open it: our entry and its block; a user dictionary's headword and which of its
  // articles.
  std::int64_t entryId = 0;
  unsigned block = 0;
  std::uint64_t key = 0;
  unsigned article = 0;
};

struct TAnswer {
  std::vector<TResult> results;
  bool more = false;                 // more matches than given
  bool searched = false;             // false: the query was refused (message says why)
  std::string message;               // for the user, in Chinese; empty when there is nothing to say
  std::vector<std::size_t> damaged;  // sources whose index could not be read
};

inline constexpr std::size_t kFirstScreen = 50;
inline constexpr std::size_t kMaxQueryChars = 256;

class TSearcher {
 public:
  explicit TSearcher(TLexicon lexicon);
  ~TSearcher();

  // limit 0: every match.
  TAnswer Search(std::string_view query, const std::vector<TSource>& sources,
                 std::size_t limit = kFirstScreen);

  // The match marked in a text: every place a word of the query is.
  std::vector<std::pair<std::size_t, std::size_t>> Marks(std::string_view text,
                                                         const std::vector<std::string>& terms);

 private:
  Xapian::Database* Opened(const std::filesystem::path& database, bool kept);

  TLexicon lexicon_;
  std::map<std::filesystem::path, std::unique_ptr<Xapian::Database>> open_;
};

// The characters of a text that GBK cannot hold, each once, in order.
std::string CharsGbkLacks(std::string_view utf8);

}  // namespace fulltext
