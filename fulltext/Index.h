#pragma once

// The full-text indexes: one Xapian database per dictionary. Ours holds one document per
// distinct searchable block of our entries (a sense, an example, a translation line), kept
// with the first (commonest) entry that shows it; a user dictionary's holds one document per
// article, kept with its headword. Neither keeps the text: it is read back from enci.dbf or the
// user's file for the results shown.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fulltext/Lexicon.h"

namespace userdict {
class TUserDictionary;
}

namespace fulltext {

// Where ours lies inside the dictionary's folder, and its lexicon.
inline constexpr std::string_view kFolder = "fulltext";
inline constexpr std::string_view kOurDatabase = "enci";
inline constexpr std::string_view kLexiconFile = "lexicon.txt";
// Ours: for document n, the entry id and block ordinal at byte 6 (n - 1), little-endian, 4 + 2
// bytes; kept beside the database rather than in it, where each would cost a tree item.
inline constexpr std::string_view kBlocksFile = "enci.blocks";

// Where our document docid leads: nullopt when the file has no such document.
struct TOurPlace {
  std::int64_t entryId = 0;
  unsigned block = 0;
};
std::optional<TOurPlace> OurPlace(const std::filesystem::path& blocksFile, unsigned docid);

// One entry of ours as the builder has it: UTF-8.
struct TEntryText {
  std::int64_t id = 0;
  std::string title, markup;
};

// The lexicon our entries give: every form an entry says it is of ("went": go 的过去式), and
// every Chinese headword.
TLexicon LexiconOfEntries(const std::vector<TEntryText>& entries);

struct TOurIndexFigures {
  std::size_t blocks = 0, documents = 0;  // searchable blocks, of them distinct
  std::uint64_t bytes = 0;                // the database on disk
};

// Writes our index, its blocks file and its lexicon into folder/fulltext (replacing what is
// there). The
// entries in id order: a block several entries show is kept with the first. threads databases
// are written at once and merged.
TOurIndexFigures WriteOurIndex(const std::vector<TEntryText>& entries, const TLexicon& lexicon,
                               const std::filesystem::path& folder, unsigned threads = 2);

// What one document of ours stands for, while the builder writes it.
struct TDocument {
  bool ours = true;
  std::int64_t entryId = 0;  // ours
  unsigned block = 0;        // ours: the block's ordinal in the entry
  std::uint64_t key = 0;     // user's: the key's ordinal in the file
  unsigned article = 0;      // user's: which of the headword's articles
  std::string headword;
  std::string text;  // what the builder indexes; never kept
};
// A user's document n: its key's number and the article's among the key's, at byte 5 (n - 1)
// of the index's places file.
inline constexpr std::string_view kPlacesFile = "places";
inline constexpr std::uint64_t kPlaceBytes = 5;
struct TUserPlace {
  std::uint64_t key = 0;
  unsigned article = 0;
};
std::optional<TUserPlace> UserPlace(const std::filesystem::path& index, unsigned docid);

// A user dictionary's index, built into folder (the dictionary's own folder in the cache):
// folder/index when complete, folder/building while it is being built. Work already committed
// to folder/building for the same file is taken up again.
struct TUserIndexReport {
  enum class TOutcome { Done, Cancelled, Failed } outcome = TOutcome::Done;
  std::string message;  // Failed: why, for the user
  std::uint64_t articles = 0, skipped = 0;
};
struct TUserIndexLimits {
  std::uint64_t maxBytes = 0;        // 0: no bound on the index's size
  std::uint64_t commitEvery = 5000;  // documents
  std::function<void()> between;     // called between keys: may wait
};
TUserIndexReport IndexUserDictionary(
    const userdict::TUserDictionary& dictionary, const TLexicon& lexicon,
    const std::filesystem::path& folder, const std::atomic<bool>& cancel,
    const std::function<void(std::uint64_t done, std::uint64_t total)>& progress = {},
    const TUserIndexLimits& limits = {});

// The stamp of a dictionary's file: its absolute path, size and modification time. An index
// whose stamp differs is out of date.
std::string FileStamp(const std::filesystem::path& file);

struct TUserIndexState {
  bool complete = false;                  // folder/index exists for this very file
  bool stale = false;                     // folder/index exists for an older form of the file
  bool damaged = false;                   // folder/index exists but cannot be read
  std::uint64_t resumeAt = 0, total = 0;  // folder/building's progress, 0 when none
};
TUserIndexState UserIndexState(const std::filesystem::path& folder,
                               const std::filesystem::path& file);

std::uint64_t FolderBytes(const std::filesystem::path& folder);

}  // namespace fulltext
