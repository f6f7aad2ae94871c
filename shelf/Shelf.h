#pragma once

// The user's dictionaries while the program runs: the list in the user's order, each opened
// off the interface thread (a first opening may read a large file for a long time), and their
// articles for a word. Everything but the opening happens on the interface thread, so each
// dictionary is used from one thread at a time.

#include <QObject>
#include <QString>
#include <QStringList>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "shelf/ShelfSettings.h"
#include "userdict/UserDictionary.h"

namespace shelf {

using TOpener = std::function<std::unique_ptr<userdict::TUserDictionary>(
    const std::filesystem::path&, const userdict::TOpenOptions&)>;

enum class TState { Closed, Opening, Open, Failed };

struct TShelfItem {
  int id = 0;  // stays with the dictionary while it is on the shelf
  TShelfEntry entry;
  TState state = TState::Closed;
  QString problem;  // why it failed, naming the file
  std::unique_ptr<userdict::TUserDictionary> dictionary;
};

// One dictionary's articles for the words asked.
struct TFound {
  int id = 0;
  QString title;
  userdict::TFormat format = userdict::TFormat::StarDict;
  // Articles written for a web browser (their own scripts, style sheets and block-styled
  // inline elements): shown by the browser engine, not in our page.
  bool web = false;
  std::vector<userdict::TArticle> articles;
};

// A headword of the user's dictionaries offered while the user types.
struct TOffered {
  int id = 0;            // its dictionary
  QString mark;          // that dictionary's short name
  std::string headword;  // UTF-8, as the file writes it
};

// A dictionary's name short enough to mark its rows in the narrow result list: the title
// when it is short, else the initials of a title of several Latin words (OALD), else its
// first characters.
QString ShortName(const QString& title);

class TShelf : public QObject {
  Q_OBJECT
 public:
  // Reads the list from settingsFile and starts opening the enabled dictionaries. Nothing is
  // started for an empty list. cacheFolder is handed to the readers for their indexes.
  TShelf(QString settingsFile, std::filesystem::path cacheFolder, TOpener opener = nullptr,
         QObject* parent = nullptr);
  // Waits for the file being opened, drops the rest of the work: what was added is already in
  // the settings file, and an unopened dictionary opens in the next run.
  ~TShelf() override;

  const std::vector<TShelfItem>& Items() const { return items_; }

  // Every change is written to the settings file at once; SaveFailed says so when it cannot
  // be (the list in memory has changed all the same).
  void AddFiles(const QStringList& files);
  void AddFolder(const QString& folder);  // searched off the interface thread
  void Remove(int row);
  void Move(int row, int delta);
  void SetEnabled(int row, bool enabled);

  // Work queued or running, and how much of this batch is done.
  bool Busy() const { return done_ < total_; }
  int Done() const { return done_; }
  int Total() const { return total_; }

  // True when some enabled dictionary is open: a look-up has somewhere to look.
  bool HasOpen() const;
  // The articles of the words (tried in turn; a headword found once is not repeated) in every
  // enabled, open dictionary, in the user's order; dictionaries without any are left out.
  std::vector<TFound> Find(const std::vector<std::string>& words) const;
  // The headwords beginning with prefix (UTF-8) in every enabled, open dictionary: each
  // dictionary's at most perDictionary in its own order, the dictionaries in the user's
  // order; a headword an earlier dictionary offered already is not repeated.
  std::vector<TOffered> Starting(const std::string& prefix, std::size_t perDictionary) const;
  // The first enabled, open dictionary in the user's order with a headword written exactly
  // as word (UTF-8); none when no dictionary has it.
  std::optional<TOffered> Headword(const std::string& word) const;
  // The dictionary of an id while it is open; null otherwise.
  const userdict::TUserDictionary* Dictionary(int id) const;

 signals:
  void Changed();
  void Progress(int done, int total);
  // A file that could not be opened, with the reader's message.
  void Failed(const QString& message);
  void SaveFailed(const QString& message);

 private:
  struct TJob {
    bool scan = false;  // a folder to search, else a file to open
    int id = 0;
    QString path;
  };
  struct TResult {
    TJob job;
    QStringList found;
    std::unique_ptr<userdict::TUserDictionary> dictionary;
    QString problem;
    std::uint64_t bytes = 0;
  };

  void Queue(TJob job);
  void Work();
  void Drain(bool signal);
  void Save();
  void AddFound(const QStringList& files);
  TShelfItem* ItemById(int id);

  QString settingsFile_;
  std::filesystem::path cacheFolder_;
  TOpener opener_;
  std::vector<TShelfItem> items_;
  int nextId_ = 1;
  int done_ = 0, total_ = 0;

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<TJob> jobs_;
  std::vector<TResult> results_;
  bool stop_ = false;
  std::thread worker_;  // started with the first job
};

}  // namespace shelf
