#pragma once

// The full-text indexes: one Xapian database per dictionary. Ours holds one document per
// distinct searchable block of our entries (a sense, an example, a translation line), kept
// with the first (commonest) entry that shows it; a user dictionary's holds one document per
// article, kept with its headword. Neither keeps the text: it is read back from enci.dbf or the
// user's file for the results shown.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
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

// Where our document docid leads.
struct TOurPlace {
  std::int64_t entryId = 0;
  unsigned block = 0;
};
// Our blocks file, open while a search reads it.
class TOurPlaces {
 public:
  explicit TOurPlaces(const std::filesystem::path& blocksFile);
  // nullopt when the file has no such document.
  std::optional<TOurPlace> At(unsigned docid);

 private:
  std::ifstream in_;
};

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

// Where a user's document n leads: its key's number and the article's among the key's. The
// index's places file holds them in blocks of kPlacesPerBlock documents, and its block file
// where each block starts in it and the key of its first document (4 + 4 bytes, little-endian);
// a document's place is the step of its key from the document before (the block's first: 0),
// doubled, plus one when the article's number follows, then that number; each a varint. Most
// documents are the next key's first article: a byte each.
inline constexpr std::string_view kPlacesFile = "places";
inline constexpr std::string_view kPlaceBlocksFile = "places.blocks";
inline constexpr unsigned kPlacesPerBlock = 64;
struct TUserPlace {
  std::uint64_t key = 0;
  unsigned article = 0;
};
// A user's index's places, open while a search reads them.
class TUserPlaces {
 public:
  explicit TUserPlaces(const std::filesystem::path& index);
  // nullopt when the index has no such document.
  std::optional<TUserPlace> At(unsigned docid);

 private:
  std::ifstream places_, blocks_;
  std::uint64_t placesBytes_ = 0;
};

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
