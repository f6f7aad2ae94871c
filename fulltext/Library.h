#pragma once

// What the full-text search covers: our dictionary's index in its folder and the indexes of
// the user's dictionaries switched on, built in the background. The window and enci-query
// search through it.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fulltext/Queue.h"
#include "fulltext/Search.h"

namespace fulltext {

inline constexpr std::string_view kOurName = "青禾英语词典";
// The user's dictionaries' indexes together, at most.
inline constexpr std::uint64_t kDefaultCacheBytes = 4ull << 30;

class TLibrary {
 public:
  // dictionaryFolder holds enci.edt and fulltext/; the indexes of the user's dictionaries go
  // into cacheFolder. background: index at the lowest priority (the window), else at the
  // caller's (a tool waiting for it).
  TLibrary(const std::filesystem::path& dictionaryFolder, std::filesystem::path cacheFolder,
           std::uint64_t maxBytes = kDefaultCacheBytes, bool background = true);

  // The user's dictionaries switched on, in the user's order.
  void SetDictionaries(const std::vector<std::filesystem::path>& files);
  TAnswer Search(std::string_view query, std::size_t limit = kFirstScreen);

  TIndexQueue& Queue() { return *queue_; }
  bool HasOurIndex() const { return hasOurs_; }

 private:
  std::filesystem::path ours_, stores_, cache_;
  bool hasOurs_ = false;
  std::string oursProblem_;
  std::unique_ptr<TSearcher> searcher_;
  std::unique_ptr<TIndexQueue> queue_;
  std::vector<std::filesystem::path> files_;
  std::map<std::filesystem::path, std::shared_ptr<const userdict::TUserDictionary>> opened_;
};

// The folder for the user's dictionaries' indexes: $XDG_CACHE_HOME/qinghe-dict/fulltext.
std::filesystem::path DefaultCacheFolder();

}  // namespace fulltext
