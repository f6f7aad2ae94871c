#pragma once

// The main window's side of the user's database: opened once per run, its failures turned into
// the error box's text, and the saved words kept in memory so that showing an entry never waits
// for the file.

#include <QFile>
#include <QSet>
#include <QString>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/Trail.h"
#include "entry/Card.h"
#include "store/UserData.h"

namespace app {

// The stored markup of the entry with this id; nothing when the entry store has no row.
std::optional<QString> EntryTextById(const std::string& id);
// The id of the headword written exactly so (GBK); nothing when there is none.
std::optional<std::string> IdOfWord(const std::string& wordGbk);

// A saved word's card and back; the word and date are the caller's.
store::TSavedWord SavedWordOf(const entry::TCard& card);
entry::TCard CardOf(const store::TSavedWord& word);

class TMemory {
 public:
  // Opens the file; an empty name remembers nothing. A file that cannot be opened leaves the
  // wordbook and the history unavailable for this run, with Problem() saying why.
  explicit TMemory(const QString& fileName);
  ~TMemory();

  bool Available() const { return data_ != nullptr; }
  // Why the database is unavailable (names the file); empty when it is available or unused.
  const QString& Problem() const { return problem_; }

  // From the in-memory list, never the file.
  bool Saved(const QString& word) const { return saved_.contains(word); }

  // The operations below raise store::EUserDataError, naming the file, when the file
  // refuses them; the list in memory changes only after the file did.
  void Add(const store::TSavedWord& word);
  void Remove(const std::vector<std::string>& words);
  void Restore(const std::vector<store::TSavedWord>& words);
  std::vector<store::TSavedWord> Words();
  void Record(const std::string& word, std::int64_t time);
  // Look-ups kept until WriteQueued, so that none is written while an entry is being shown.
  void Queue(const std::string& word, std::int64_t time);
  void WriteQueued();
  std::vector<store::THistoryItem> History();
  void ClearHistory();

  TTrail trail;

 private:
  std::unique_ptr<store::TUserData> data_;
  QString problem_;
  QSet<QString> saved_;
  std::vector<std::pair<std::string, std::int64_t>> queued_;
  bool historyFailed_ = false;  // the history stopped recording for this run
};

}  // namespace app
