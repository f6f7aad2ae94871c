/*
 * Joins our index and the user dictionaries' indexes into one search. The constructor finds ours
 * and loads its lexicon, then hands that same lexicon to both the searcher and the index queue, so
 * user indexes are cut as ours is. Search lists ours first, then each user file whose index the
 * queue reports ready, opening dictionaries once and keeping them. Files not ready, and those that
 * fail to open, become notes. Damaged user indexes are sent back to the queue to be rebuilt.
 */
#include "fulltext/Library.h"

#include <cstdlib>

#include "fulltext/Index.h"
#include "userdict/UserDictionary.h"

namespace fs = std::filesystem;

namespace fulltext {

// XDG_CACHE_HOME is used when set and non-empty; otherwise HOME/.cache, or the working folder when
// HOME is unset.
fs::path DefaultCacheFolder() {
  if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg)
    return fs::path(xdg) / "qinghe-dict" / "fulltext";
  const char* home = std::getenv("HOME");
  return fs::path(home ? home : ".") / ".cache" / "qinghe-dict" / "fulltext";
}

TLibrary::TLibrary(const fs::path& dictionaryFolder, fs::path cacheFolder, std::uint64_t maxBytes,
                   bool background) {
  const fs::path folder = dictionaryFolder / kFolder;
  ours_ = folder / kOurDatabase;
  stores_ = dictionaryFolder;
  // When loading fails, this empty lexicon stays: English words are only stemmed, and Chinese text
  // is cut into single characters.
  TLexicon lexicon;
  std::error_code error;
  if (fs::exists(ours_, error)) {
    try {
      lexicon = TLexicon::Load(folder / kLexiconFile);
      hasOurs_ = true;
    } catch (const std::exception& e) {
      oursProblem_ = std::string("本词典的全文索引不完整：") + e.what();
    }
  } else {
    oursProblem_ = "本词典没有全文索引（" + ours_.string() + "），只在您的词典中查找";
  }
  searcher_ = std::make_unique<TSearcher>(lexicon);
  cache_ = cacheFolder;
  // cacheFolder is moved only after cache_ has taken its copy.
  queue_ = std::make_unique<TIndexQueue>(std::move(cacheFolder), lexicon, maxBytes, background);
}

void TLibrary::SetDictionaries(const std::vector<fs::path>& files) {
  files_ = files;
  queue_->SetDictionaries(files);
}

TAnswer TLibrary::Search(std::string_view query, std::size_t limit) {
  std::vector<TSource> sources;
  // fileOf runs parallel to sources and holds an empty path for ours, so a damaged index of ours
  // is never queued for rebuilding.
  std::vector<fs::path> fileOf;
  std::string notes;
  if (hasOurs_) {
    sources.push_back({std::string(kOurName), ours_, nullptr, stores_});
    fileOf.emplace_back();
  } else {
    notes = oursProblem_;
  }
  for (const fs::path& file : files_) {
    const fs::path index = queue_->IndexOf(file);
    const TIndexStatus status = queue_->Status(file);
    if (index.empty()) {
      if (!notes.empty()) notes += "\n";
      notes += "“" + file.filename().string() + "”的全文索引" +
               (status.state == TIndexStatus::TState::Stopped
                    ? std::string("已停止建立")
                    : "还在建立（" + std::to_string(status.percent) + "%）") +
               "，暂不在其中查找";
      continue;
    }
    // A failed open leaves this entry empty, so the next search tries the file again.
    auto& opened = opened_[file];
    if (!opened) {
      try {
        // The key index the indexing thread cached is mapped, not built again.
        opened = userdict::Open(file, {cache_ / kKeysFolder});
      } catch (const userdict::EUserDictionary& e) {
        if (!notes.empty()) notes += "\n";
        notes += e.what();
        continue;
      }
    }
    sources.push_back({opened->Title(), index, opened, {}});
    fileOf.push_back(file);
  }
  TAnswer answer = searcher_->Search(query, sources, limit);
  // The entries of answer.damaged are positions in sources, and so in fileOf.
  for (const std::size_t s : answer.damaged) {
    if (fileOf[s].empty()) continue;
    // Built anew; the message says so.
    queue_->Rebuild(fileOf[s]);
    answer.message += "，正在重新建立";
  }
  // What the query itself made the searcher say comes first; the notes only once it searched.
  if (answer.searched && !notes.empty())
    answer.message += (answer.message.empty() ? "" : "\n") + notes;
  return answer;
}

}  // namespace fulltext
