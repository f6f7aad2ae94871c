#pragma once

// The user's dictionaries while the program runs: the list in the user's order, each opened
// off the interface thread (a first opening may read a large file for a long time), and their
// articles for a word, read off the interface thread when that takes longer than a frame (a
// large record block to inflate). The list changes only on the interface thread.

#include <QObject>
#include <QString>
#include <QStringList>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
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
  // Shared with a read still going on when the dictionary leaves the list.
  std::shared_ptr<userdict::TUserDictionary> dictionary;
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

// The articles of a look-up of the interface thread.
struct TLookUp {
  std::uint64_t sequence = 0;  // 0: no dictionary was asked
  // Some dictionary takes longer: found is empty, and Arrived(sequence) follows.
  bool pending = false;
  std::vector<TFound> found;  // as Find gives them, when not pending
};

// Who looks up: each keeps one look-up going, which its next one replaces.
enum class TReader { Window, Popup };

// What a look-up may read or inflate on the interface thread, in bytes not at hand already:
// about a frame's work. A usual record block (tens of KB) is read at once, a large one later.
inline constexpr std::uint64_t kReadAtOnce = 1 << 20;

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
  // Waits for the file being opened and the articles being read, drops the rest of the work:
  // what was added is already in the settings file, and an unopened dictionary opens in the
  // next run.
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
  // Find for the interface thread, which must not wait: what reads within kReadAtOnce is read
  // at once; when a dictionary takes longer, the look-up is pending and all its articles are
  // read on another thread, then Arrived(sequence) says they can be taken with Arrival. A
  // reader's next look-up drops what its last one still reads.
  TLookUp Look(const std::vector<std::string>& words, TReader reader);
  // The articles of the pending look-up sequence once Arrived said so, without those of
  // dictionaries that left the list meanwhile; empty when they were taken or dropped. What
  // failed in the reading (other than a dictionary's own EUserDictionary, which shows as its
  // article) is thrown here.
  std::vector<TFound> Arrival(std::uint64_t sequence);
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
  // The articles of a pending look-up have been read: take them with Arrival(sequence).
  void Arrived(std::uint64_t sequence);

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

  // A look-up's dictionaries, some of them read already.
  struct TSource {
    int id = 0;
    QString title;
    std::shared_ptr<userdict::TUserDictionary> dictionary;
    std::optional<std::vector<userdict::TArticle>> articles;
  };
  struct TRead {
    std::uint64_t sequence = 0;
    TReader reader = TReader::Window;
    std::vector<std::string> words;
    std::vector<TSource> sources;
  };
  struct TArrived {
    std::uint64_t sequence = 0;
    std::vector<TFound> found;
    std::exception_ptr error;
  };
  static std::vector<TFound> Gathered(std::vector<TSource>& sources);
  void ReadArticles();
  bool Latest(const TRead& read) const;  // under readMutex_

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

  // Articles of pending look-ups, read by reader_ (started with the first) one at a time.
  std::uint64_t nextSequence_ = 0;
  mutable std::mutex readMutex_;
  std::condition_variable readWake_;
  std::deque<TRead> reads_;
  std::uint64_t latest_[2] = {0, 0};  // by TReader
  std::optional<TArrived> arrived_[2];
  bool readStop_ = false;
  std::thread reader_;
};

}  // namespace shelf
