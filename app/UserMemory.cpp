#include "app/UserMemory.h"

#include <utility>

#include "app/ErrorHandler.h"
#include "search/ListFill.h"
#include "search/Query.h"
#include "store/StoreTable.h"
#include "store/gob.h"
#include "ui/Gbk.h"
#include "ui/Ports.h"

namespace app {

std::optional<QString> EntryTextById(const std::string& id) {
  const std::optional<std::string> text = search::ReadEntryText(id);
  if (!text) return std::nullopt;
  return ui::FromGbk(*text);
}

std::optional<std::string> IdOfWord(const std::string& wordGbk) {
  TSQLiteDatabase index(IndexStoreName, IndexStoreKey);
  const auto row = index.GetTable(search::QuickStatement(search::TQuickMode::Exact, wordGbk));
  if (row->Count() == 0) return std::nullopt;
  return row->FieldAsString(row->FieldIndex("id"));
}

store::TSavedWord SavedWordOf(const entry::TCard& card) {
  store::TSavedWord saved;
  saved.word = card.word.toStdString();
  saved.phonetic = card.phonetic.toStdString();
  saved.chinese = card.chinese.join(QLatin1Char('\n')).toStdString();
  saved.sense = card.sense.toStdString();
  saved.example = card.example.toStdString();
  saved.tags = card.tags.join(QLatin1Char(' ')).toStdString();
  return saved;
}

entry::TCard CardOf(const store::TSavedWord& word) {
  entry::TCard card;
  card.word = QString::fromStdString(word.word);
  card.phonetic = QString::fromStdString(word.phonetic);
  if (!word.chinese.empty())
    card.chinese = QString::fromStdString(word.chinese).split(QLatin1Char('\n'));
  card.sense = QString::fromStdString(word.sense);
  card.example = QString::fromStdString(word.example);
  card.tags = QString::fromStdString(word.tags).split(QLatin1Char(' '), Qt::SkipEmptyParts);
  return card;
}

TMemory::TMemory(const QString& fileName) {
  if (fileName.isEmpty()) return;
  try {
    data_ = std::make_unique<store::TUserData>(QFile::encodeName(fileName).toStdString());
    for (const auto& w : data_->Words()) saved_.insert(QString::fromStdString(w.word));
  } catch (const std::exception& e) {
    data_.reset();
    problem_ = app::UserText(e);
  }
}

TMemory::~TMemory() {
  // At the end of the run nobody is left to tell of a failure; the look-ups are only lost.
  try {
    if (data_ != nullptr) WriteQueued();
  } catch (const std::exception&) {
  }
}

void TMemory::Add(const store::TSavedWord& word) {
  data_->AddWord(word);
  saved_.insert(QString::fromStdString(word.word));
}

void TMemory::Remove(const std::vector<std::string>& words) {
  data_->RemoveWords(words);
  for (const auto& w : words) saved_.remove(QString::fromStdString(w));
}

void TMemory::Restore(const std::vector<store::TSavedWord>& words) {
  data_->RestoreWords(words);
  for (const auto& w : words) saved_.insert(QString::fromStdString(w.word));
}

std::vector<store::TSavedWord> TMemory::Words() {
  auto words = data_->Words();
  // Another process may have changed the list since.
  saved_.clear();
  for (const auto& w : words) saved_.insert(QString::fromStdString(w.word));
  return words;
}

void TMemory::Record(const std::string& word, std::int64_t time) {
  data_->RecordLookup(word, time);
}

void TMemory::Queue(const std::string& word, std::int64_t time) {
  if (!historyFailed_) queued_.emplace_back(word, time);
}

void TMemory::WriteQueued() {
  // Taken out first: when the file refuses one, the error box says so once and the queue does
  // not grow for as long as the disk stays full.
  const auto queued = std::exchange(queued_, {});
  try {
    for (const auto& [word, time] : queued) Record(word, time);
  } catch (...) {
    // One box for the run: a full disk or a lost file would otherwise bring one after every
    // look-up. The wordbook goes on reporting each save it could not make.
    historyFailed_ = true;
    throw;
  }
}

std::vector<store::THistoryItem> TMemory::History() { return data_->History(); }

void TMemory::ClearHistory() { data_->ClearHistory(); }

}  // namespace app
