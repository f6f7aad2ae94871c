#pragma once

// The user's own database: the wordbook and the look-up history. A plain SQLite file (no key),
// text in UTF-8, written by one short transaction per change, each committed before the call
// returns. A file this program cannot read as its own is left exactly as it is.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "store/UserError.h"

struct sqlite3;

namespace store {

// Every failure of the user database; the message names the file and the reason.
class EUserDataError : public EUserError {
 public:
  // message: UTF-8.
  explicit EUserDataError(const std::string& message)
      : EUserError(QString::fromStdString(message), message) {}
};

// One saved word and what a card for it needs. Lines within chinese are separated by "\n".
struct TSavedWord {
  std::string word;
  std::string phonetic;
  std::string chinese;
  std::string sense;
  std::string example;
  std::string tags;        // separated by blanks
  std::int64_t added = 0;  // milliseconds since the epoch
};

struct THistoryItem {
  std::string word;
  std::int64_t last = 0;  // milliseconds since the epoch
  std::int64_t count = 0;
};

class TUserData {
 public:
  // The layout this program writes. Version 1 kept only the words and the history; version 2
  // keeps with each word what its card shows.
  static constexpr int kSchemaVersion = 2;
  // The history keeps this many distinct words, the newest.
  static constexpr int kHistoryLimit = 10000;

  // Opens the file (local file name, UTF-8), creating it when missing; brings a version 1 file
  // up to date. Refuses, without writing a byte, a file that is no database, fails its
  // integrity check or comes from a newer program.
  explicit TUserData(const std::string& fileName);
  ~TUserData();
  TUserData(const TUserData&) = delete;
  TUserData& operator=(const TUserData&) = delete;

  // Saves the word, or refreshes its card keeping the date it was first added.
  void AddWord(const TSavedWord& word);
  // Puts words back as they were (undo of a removal), dates included.
  void RestoreWords(const std::vector<TSavedWord>& words);
  void RemoveWords(const std::vector<std::string>& words);
  bool Contains(const std::string& word);
  // Newest first.
  std::vector<TSavedWord> Words();
  std::int64_t WordCount();

  // One more look-up of word at time; the oldest words beyond the limit go.
  void RecordLookup(const std::string& word, std::int64_t time);
  // Newest first.
  std::vector<THistoryItem> History();
  void ClearHistory();

 private:
  void Exec(const char* sql, const char* what);
  [[noreturn]] void Fail(const char* what, const std::string& reason) const;
  [[noreturn]] void Fail(const char* what) const;
  // Runs body inside one immediate transaction, rolled back when it throws.
  template <typename F>
  void Write(const char* what, F&& body);
  void Migrate();
  // Judges a file that is already there and returns its layout version; throws when it is not
  // one this program may write.
  int Inspect() const;
  int InspectReadOnly() const;

  std::string fileName_;
  sqlite3* db_ = nullptr;
};

}  // namespace store
