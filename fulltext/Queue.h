#pragma once

// The user dictionaries' full-text indexes, built in the background: one dictionary at a time,
// in the user's order, on a thread of the lowest priority, in the user's cache folder. Work
// is committed as it goes, so a restart takes it up where it stopped; a dictionary whose file
// changed is indexed again (its old index serves until the new one is whole).

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "fulltext/Lexicon.h"

namespace fulltext {

// Inside the cache folder: the MDict key indexes of the dictionaries indexed (the readers'
// cache, kept whatever the bound).
inline constexpr std::string_view kKeysFolder = "keys";

struct TIndexStatus {
  // Stopped: by the user, until resumed (an older index, if any, is still searched).
  enum class TState { Waiting, Indexing, Indexed, Failed, Stopped } state = TState::Waiting;
  int percent = 0;            // Indexing: how far
  std::uint64_t skipped = 0;  // articles that could not be read
  std::string message;        // Failed: why
  bool searchable = false;    // an index (maybe of an older file) can be searched
};

class TIndexQueue {
 public:
  // maxBytes bounds the cache folder's indexes together.
  // background: at the lowest priority; else at the caller's (a tool that waits for it).
  TIndexQueue(std::filesystem::path cacheFolder, TLexicon lexicon, std::uint64_t maxBytes,
              bool background = true);
  ~TIndexQueue();  // stops the work (it is resumed on the next start)
  TIndexQueue(const TIndexQueue&) = delete;
  TIndexQueue& operator=(const TIndexQueue&) = delete;

  // The dictionaries switched on, in the user's order: those without a current index are
  // indexed in turn. A dictionary left out stops being worked on. Their indexes on disk are
  // looked at by the indexing thread, which tells OnChanged; a queue that is not in the
  // background (a tool's, which has no window to keep answering) returns once it has.
  void SetDictionaries(const std::vector<std::filesystem::path>& files);
  // Stops the dictionary being indexed now; it waits until SetDictionaries or Rebuild asks
  // again.
  void Cancel();
  // The user stops a dictionary's indexing (the one being indexed, or one waiting): it stays
  // stopped, whatever SetDictionaries lists, until Resume. Not kept across runs.
  void Stop(const std::filesystem::path& file);
  void Resume(const std::filesystem::path& file);
  // An index found damaged: built anew.
  void Rebuild(const std::filesystem::path& file);

  TIndexStatus Status(const std::filesystem::path& file) const;
  // The folder of a dictionary's index to search; empty when there is none yet.
  std::filesystem::path IndexOf(const std::filesystem::path& file) const;
  // The user is typing: the indexing (opening the file, its key index, every key, every
  // commit) waits until half a second after the last keystroke, so that on a machine of two
  // cores it takes no cache or memory bandwidth from the look-up.
  void Typing();
  // Waits until nothing is left to do (for tools and tests).
  void Wait();

  // Called on the worker thread whenever a status changes.
  void OnChanged(std::function<void()> changed);

  std::filesystem::path FolderOf(const std::filesystem::path& file) const;

 private:
  void Work();
  bool NextJob(std::filesystem::path& file);
  // On the worker: the indexes on disk of the dictionaries SetDictionaries listed.
  void CheckFiles();
  // On the worker, between two steps of the indexing: waits while the user types.
  void Pause();
  void MakeRoom(const std::filesystem::path& keep);

  const std::filesystem::path cache_;
  const TLexicon lexicon_;
  const std::uint64_t maxBytes_;
  const bool background_;
  mutable std::mutex mutex_;
  std::condition_variable wake_, idle_;
  std::vector<std::filesystem::path> files_;
  std::map<std::filesystem::path, TIndexStatus> status_;
  std::set<std::filesystem::path> cancelled_;  // until SetDictionaries or Rebuild
  std::set<std::filesystem::path> stopped_;    // by the user, until Resume
  std::set<std::filesystem::path> unchecked_;  // their indexes on disk not looked at yet
  std::filesystem::path current_;
  bool busy_ = false, quit_ = false;
  std::atomic<bool> cancel_{false};
  std::atomic<std::int64_t> quietFrom_{0};  // steady clock, ns: no indexing before
  std::function<void()> changed_;
  std::thread worker_;
};

}  // namespace fulltext
