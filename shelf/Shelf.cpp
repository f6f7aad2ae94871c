/*
 * Keeps the user's ordered list of dictionary files, opens them off the interface thread, and
 * looks words up in the open ones. Two threads start on first need. Work runs open and folder-scan
 * jobs from jobs_ and passes each result back through a queued Drain, which updates items_ and
 * saves the list. ReadArticles finishes lookups that Look could not finish within its budget. It
 * keeps only the newest result per reader in arrived_ and announces it with Arrived, and Arrival
 * hands it over once. Neither thread touches items_; they reach dictionaries only through TSource
 * copies.
 */
#include "shelf/Shelf.h"

#include <QFileInfo>
#include <QMetaObject>
#include <QStringList>
#include <algorithm>
#include <exception>
#include <unordered_set>

namespace shelf {

namespace {

QString FormatName(userdict::TFormat format) {
  return format == userdict::TFormat::MDict ? QStringLiteral("MDict") : QStringLiteral("StarDict");
}

// The articles of the words (tried in turn) in one dictionary, each once. With a budget:
// nullopt when some word would take longer to read.
std::optional<std::vector<userdict::TArticle>> ArticlesOf(const userdict::TUserDictionary& d,
                                                          const std::vector<std::string>& words,
                                                          const std::uint64_t* budget) {
  std::vector<userdict::TArticle> out;
  std::unordered_set<std::string> seen;
  for (const std::string& word : words) {
    if (word.empty()) continue;
    std::vector<userdict::TArticle> articles;
    // Only EUserDictionary becomes an article below. Any other exception leaves ArticlesOf: from
    // Find it goes to the caller, and in the reader thread it goes into the arrival.
    try {
      if (budget == nullptr) {
        articles = d.Articles(word);
      } else if (auto quick = d.ArticlesWithin(word, *budget)) {
        articles = std::move(*quick);
      } else {
        // A single word over budget gives up the whole dictionary, even what earlier words found.
        // The reader thread then reads all of it again without a budget.
        return std::nullopt;
      }
    } catch (const userdict::EUserDictionary& error) {
      // An article that cannot be read says so under its dictionary's bar; our entry and
      // the other dictionaries still show.
      articles.push_back(
          {word, "<p>" + QString::fromUtf8(error.what()).toHtmlEscaped().toStdString() + "</p>"});
    }
    for (userdict::TArticle& a : articles) {
      // The '\0' keeps ("ab", "c") apart from ("a", "bc"). An article reached through two words is
      // kept once, at its first place.
      if (seen.insert(a.headword + '\0' + a.html).second) out.push_back(std::move(a));
    }
  }
  return out;
}

}  // namespace

TShelf::TShelf(QString settingsFile, std::filesystem::path cacheFolder, TOpener opener,
               QObject* parent)
    : QObject(parent),
      settingsFile_(std::move(settingsFile)),
      cacheFolder_(std::move(cacheFolder)),
      opener_(opener ? std::move(opener) : TOpener(&userdict::Open)) {
  for (TShelfEntry& entry : LoadEntries(settingsFile_)) {
    TShelfItem item;
    // Ids come from nextId_ and are never reused, so a late result for a removed item finds no
    // item rather than the wrong one.
    item.id = nextId_++;
    item.entry = std::move(entry);
    items_.push_back(std::move(item));
  }
  for (TShelfItem& item : items_) {
    if (!item.entry.enabled) continue;
    item.state = TState::Opening;
    Queue({false, item.id, item.entry.file});
  }
}

TShelf::~TShelf() {
  {
    const std::lock_guard lock(mutex_);
    stop_ = true;
    jobs_.clear();
  }
  wake_.notify_all();
  {
    const std::lock_guard lock(readMutex_);
    readStop_ = true;
    reads_.clear();
  }
  readWake_.notify_all();
  // A read under way ends with its block: a reader cannot be stopped inside one.
  if (reader_.joinable()) reader_.join();
  if (worker_.joinable()) worker_.join();
  // A folder searched to the end still has its files kept; no one is left to tell.
  blockSignals(true);
  // Drain(false) takes results the worker posted whose queued calls will never run now, and saves
  // them.
  Drain(false);
}

void TShelf::Queue(TJob job) {
  {
    const std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  // total_ counts the jobs queued since Drain last reset the counters; three openings queued show
  // as 0 of 3.
  ++total_;
  if (!worker_.joinable()) worker_ = std::thread([this] { Work(); });
  wake_.notify_one();
  emit Progress(done_, total_);
}

void TShelf::Work() {
  for (;;) {
    TJob job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
      // Once stop_ is set, no further job is started, even if some are queued.
      if (stop_) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    TResult result;
    result.job = job;
    // Nothing may leave this thread: what fails is the job's problem, shown on its row.
    try {
      if (job.scan) {
        result.found = FindDictionaries(job.path);
      } else {
        // The inner catch keeps a failed opening from skipping DictionaryBytes, so a failed row
        // still gets its size. The outer catch takes what the scan or the size throws.
        try {
          userdict::TOpenOptions options;
          options.cacheFolder = cacheFolder_;
          std::error_code ignored;
          // A cache that cannot be made only makes the next opening slower.
          if (!cacheFolder_.empty()) std::filesystem::create_directories(cacheFolder_, ignored);
          result.dictionary = opener_(std::filesystem::path(job.path.toStdString()), options);
        } catch (const std::exception& error) {
          result.problem = QString::fromUtf8(error.what());
        }
        result.bytes = DictionaryBytes(job.path);
      }
    } catch (const std::exception& error) {
      result.problem = QString::fromUtf8(error.what());
    }
    {
      const std::lock_guard lock(mutex_);
      results_.push_back(std::move(result));
    }
    // Drain runs later on the object's thread. One call may take several results, and later calls
    // may then find none.
    QMetaObject::invokeMethod(
        this, [this] { Drain(true); }, Qt::QueuedConnection);
  }
}

TShelfItem* TShelf::ItemById(int id) {
  const auto it =
      std::find_if(items_.begin(), items_.end(), [id](const TShelfItem& i) { return i.id == id; });
  return it == items_.end() ? nullptr : &*it;
}

void TShelf::Drain(bool signal) {
  std::vector<TResult> results;
  {
    const std::lock_guard lock(mutex_);
    // Swapping under the lock takes every result posted so far in one step, while the worker keeps
    // adding.
    results.swap(results_);
  }
  if (results.empty()) return;
  QStringList failures;
  bool save = false;
  for (TResult& r : results) {
    ++done_;
    if (r.job.scan) {
      if (!r.problem.isEmpty()) failures << r.problem;
      if (!stop_) {
        // AddFound queues an opening for each new file, which raises total_ before the reset check
        // below.
        AddFound(r.found);
      } else {
        // Closing: keep the files, open them next time.
        for (const QString& file : r.found) {
          const bool known = std::any_of(items_.begin(), items_.end(),
                                         [&](const TShelfItem& i) { return i.entry.file == file; });
          if (known) continue;
          TShelfItem item;
          item.id = nextId_++;
          item.entry.file = file;
          items_.push_back(std::move(item));
        }
      }
      save = true;
      continue;
    }
    TShelfItem* item = ItemById(r.job.id);
    if (item == nullptr) continue;  // removed while it was being opened
    item->entry.bytes = r.bytes;
    if (r.dictionary) {
      item->state = TState::Open;
      item->problem.clear();
      item->entry.title = QString::fromStdString(r.dictionary->Title());
      // Without a title, the file names the dictionary: "/d/Oxford.mdx" gives "Oxford".
      if (item->entry.title.isEmpty()) item->entry.title = QFileInfo(item->entry.file).baseName();
      item->entry.format = FormatName(r.dictionary->Format());
      item->entry.headwords = r.dictionary->HeadwordCount();
      item->dictionary = std::move(r.dictionary);
      // Switched off while it was being opened: it keeps no memory.
      if (!item->entry.enabled) {
        item->dictionary.reset();
        item->state = TState::Closed;
      }
    } else {
      item->state = TState::Failed;
      item->problem = r.problem;
      failures << r.problem;
    }
    save = true;
  }
  // Once every queued job is done, both counters return to zero: after 3 of 3 comes 0 of 0, and
  // the next job shows as 0 of 1.
  if (done_ >= total_) done_ = total_ = 0;
  if (!signal) {
    // Closing: a failure has no one left to tell; the next run reads the list it finds.
    if (save) Save();
    return;
  }
  emit Progress(done_, total_);
  emit Changed();
  // Failures come one signal each, after Changed, so the list already shows the Failed rows.
  for (const QString& failure : failures) emit Failed(failure);
  if (save) Save();
}

void TShelf::Save() {
  std::vector<TShelfEntry> entries;
  entries.reserve(items_.size());
  for (const TShelfItem& item : items_) entries.push_back(item.entry);
  // Every item is written in list order, open or not. A failed write is only reported, and items_
  // is kept as it is.
  try {
    SaveEntries(settingsFile_, entries);
  } catch (const ESettings& error) {
    emit SaveFailed(QString::fromUtf8(error.what()));
  }
}

void TShelf::AddFound(const QStringList& files) {
  for (const QString& file : files) {
    // Files are compared by absolute path against items_ as it grows, so a file listed twice is
    // added once.
    const QString path = QFileInfo(file).absoluteFilePath();
    const bool known = std::any_of(items_.begin(), items_.end(),
                                   [&](const TShelfItem& i) { return i.entry.file == path; });
    if (known) continue;
    TShelfItem item;
    item.id = nextId_++;
    item.entry.file = path;
    // The file's name stands as the title until the opening supplies the dictionary's own.
    item.entry.title = QFileInfo(path).completeBaseName();
    item.state = TState::Opening;
    Queue({false, item.id, path});
    items_.push_back(std::move(item));
  }
}

void TShelf::AddFiles(const QStringList& files) {
  AddFound(files);
  emit Changed();
  Save();
}

// No row appears yet: the worker scans the folder, and Drain adds what it finds.
void TShelf::AddFolder(const QString& folder) { Queue({true, 0, folder}); }

void TShelf::Remove(int row) {
  if (row < 0 || row >= static_cast<int>(items_.size())) return;
  // An opening still pending for this row finds no item in Drain and is dropped.
  items_.erase(items_.begin() + row);
  emit Changed();
  Save();
}

void TShelf::Move(int row, int delta) {
  // The row is swapped with the one delta places away: Move(0, 2) swaps rows 0 and 2 and leaves
  // row 1. A row or target out of range does nothing.
  const int to = row + delta;
  const int n = static_cast<int>(items_.size());
  if (row < 0 || row >= n || to < 0 || to >= n) return;
  std::swap(items_[static_cast<std::size_t>(row)], items_[static_cast<std::size_t>(to)]);
  emit Changed();
  Save();
}

void TShelf::SetEnabled(int row, bool enabled) {
  if (row < 0 || row >= static_cast<int>(items_.size())) return;
  TShelfItem& item = items_[static_cast<std::size_t>(row)];
  if (item.entry.enabled == enabled) return;
  item.entry.enabled = enabled;
  // A dictionary switched on is opened; one switched off keeps no memory.
  if (enabled && item.state == TState::Closed) {
    item.state = TState::Opening;
    Queue({false, item.id, item.entry.file});
  } else if (!enabled && item.state == TState::Open) {
    item.dictionary.reset();
    item.state = TState::Closed;
  }
  emit Changed();
  Save();
}

bool TShelf::HasOpen() const {
  return std::any_of(items_.begin(), items_.end(), [](const TShelfItem& i) {
    return i.entry.enabled && i.state == TState::Open;
  });
}

std::vector<TFound> TShelf::Find(const std::vector<std::string>& words) const {
  std::vector<TSource> sources;
  for (const TShelfItem& item : items_) {
    if (!item.entry.enabled || item.state != TState::Open) continue;
    // Without a budget, ArticlesOf always returns a list, so Find reads every open dictionary on
    // the calling thread.
    sources.push_back(
        {item.id, item.entry.title, item.dictionary, ArticlesOf(*item.dictionary, words, nullptr)});
  }
  return Gathered(sources);
}

std::vector<TFound> TShelf::Gathered(std::vector<TSource>& sources) {
  std::vector<TFound> found;
  for (TSource& s : sources) {
    // Sources not yet read (nullopt) and those that found nothing are left out. MDict marks a
    // result as web content.
    if (!s.articles || s.articles->empty()) continue;
    TFound f;
    f.id = s.id;
    f.title = s.title;
    f.format = s.dictionary->Format();
    f.web = f.format == userdict::TFormat::MDict;
    f.articles = std::move(*s.articles);
    found.push_back(std::move(f));
  }
  return found;
}

TLookUp TShelf::Look(const std::vector<std::string>& words, TReader reader) {
  TRead read;
  // Each Look gets a new sequence, and only the latest one of each reader is kept and announced.
  read.sequence = ++nextSequence_;
  read.reader = reader;
  read.words = words;
  bool pending = false;
  for (const TShelfItem& item : items_) {
    if (!item.entry.enabled || item.state != TState::Open) continue;
    const std::uint64_t budget = kReadAtOnce;
    // Each dictionary is first tried within kReadAtOnce. What it finds is kept, and only sources
    // left nullopt are read again by the reader thread.
    TSource source{item.id, item.entry.title, item.dictionary,
                   ArticlesOf(*item.dictionary, words, &budget)};
    pending = pending || !source.articles;
    read.sources.push_back(std::move(source));
  }
  const auto slot = static_cast<std::size_t>(reader);
  {
    // Recording the sequence, clearing the reader's stale arrival and dropping its queued reads
    // makes its older lookups void, even one already running.
    const std::lock_guard lock(readMutex_);
    latest_[slot] = read.sequence;
    arrived_[slot].reset();
    std::erase_if(reads_, [reader](const TRead& r) { return r.reader == reader; });
  }
  TLookUp look;
  look.sequence = read.sequence;
  // When every dictionary answered in time, the result returns at once. Otherwise the caller gets
  // pending and waits for Arrived(sequence).
  if (!pending) {
    look.found = Gathered(read.sources);
    return look;
  }
  look.pending = true;
  {
    const std::lock_guard lock(readMutex_);
    reads_.push_back(std::move(read));
  }
  if (!reader_.joinable()) reader_ = std::thread([this] { ReadArticles(); });
  readWake_.notify_one();
  return look;
}

// This is called with readMutex_ held. It is false once closing has begun or a newer Look of the
// same reader has taken the slot.
bool TShelf::Latest(const TRead& read) const {
  return !readStop_ && latest_[static_cast<std::size_t>(read.reader)] == read.sequence;
}

void TShelf::ReadArticles() {
  for (;;) {
    TRead read;
    {
      std::unique_lock lock(readMutex_);
      readWake_.wait(lock, [this] { return readStop_ || !reads_.empty(); });
      if (readStop_) return;
      read = std::move(reads_.front());
      reads_.pop_front();
    }
    TArrived arrived;
    arrived.sequence = read.sequence;
    // Anything else that fails is the interface thread's to show: it is carried there.
    try {
      // The check runs before each dictionary, so a superseded lookup stops between dictionaries,
      // while one dictionary's read runs to its end.
      for (TSource& s : read.sources) {
        {
          const std::lock_guard lock(readMutex_);
          if (!Latest(read)) break;  // the user has moved on
        }
        if (!s.articles) s.articles = ArticlesOf(*s.dictionary, read.words, nullptr);
      }
      arrived.found = Gathered(read.sources);
    } catch (...) {
      arrived.error = std::current_exception();
    }
    // A dictionary that left the list meanwhile goes here, off the interface thread.
    read.sources.clear();
    const std::uint64_t sequence = read.sequence;
    const auto slot = static_cast<std::size_t>(read.reader);
    {
      const std::lock_guard lock(readMutex_);
      // A superseded result is dropped here; the newer lookup brings its own.
      if (!Latest(read)) continue;
      arrived_[slot] = std::move(arrived);
    }
    // The queued call checks again, because a Look between storing and emitting may have voided
    // this sequence.
    QMetaObject::invokeMethod(
        this,
        [this, sequence, slot] {
          bool current = false;
          {
            const std::lock_guard lock(readMutex_);
            current = latest_[slot] == sequence && arrived_[slot].has_value();
          }
          if (current) emit Arrived(sequence);
        },
        Qt::QueuedConnection);
  }
}

std::vector<TFound> TShelf::Arrival(std::uint64_t sequence) {
  TArrived arrived;
  {
    const std::lock_guard lock(readMutex_);
    // The arrival is found by sequence and taken out, so a second call for the same sequence
    // returns nothing.
    const auto it = std::find_if(std::begin(arrived_), std::end(arrived_),
                                 [&](const auto& a) { return a && a->sequence == sequence; });
    if (it == std::end(arrived_)) return {};
    arrived = std::move(**it);
    it->reset();
  }
  if (arrived.error) std::rethrow_exception(arrived.error);
  // Dictionaries removed or switched off since the read began are left out, because Dictionary
  // returns only open ones.
  std::erase_if(arrived.found, [this](const TFound& f) { return Dictionary(f.id) == nullptr; });
  return std::move(arrived.found);
}

QString ShortName(const QString& title) {
  const QString name = title.simplified();
  // Width in the list: a Chinese character takes two places, a Latin letter one.
  constexpr int kRoom = 8;
  // Code points below U+1100 take one place and others take two, so six Chinese characters (12
  // places) are cut to the first four.
  const auto width = [](QChar c) { return c.unicode() < 0x1100 ? 1 : 2; };
  int used = 0;
  for (const QChar c : name) used += width(c);
  if (used <= kRoom) return name;
  const QStringList words = name.split(QLatin1Char(' '), Qt::SkipEmptyParts);
  // A Latin title of several words becomes initials: "Oxford Advanced Learner's Dictionary" gives
  // "OALD".
  const bool latin =
      std::all_of(name.begin(), name.end(), [](QChar c) { return c.unicode() < 0x250; });
  if (latin && words.size() > 1) {
    QString initials;
    for (const QString& w : words) {
      if (w.front().isLetterOrNumber()) initials += w.front().toUpper();
    }
    if (!initials.isEmpty()) return initials.left(kRoom);
  }
  // A single-word Latin title, a mixed title, or one whose words start with no letter is cut by
  // width: "Merriam-Webster" gives "Merriam-".
  QString cut;
  used = 0;
  for (const QChar c : name) {
    if (used + width(c) > kRoom) break;
    used += width(c);
    cut += c;
  }
  return cut.trimmed();
}

std::vector<TOffered> TShelf::Starting(const std::string& prefix, std::size_t perDictionary) const {
  std::vector<TOffered> offered;
  std::unordered_set<std::string> seen;
  for (const TShelfItem& item : items_) {
    if (!item.entry.enabled || item.state != TState::Open) continue;
    const QString mark = ShortName(item.entry.title);
    for (std::string& word : item.dictionary->HeadwordsStarting(prefix, perDictionary)) {
      // A headword already offered is skipped, so it carries the mark of the first open dictionary
      // in shelf order. Each dictionary gives at most perDictionary words.
      if (seen.insert(word).second) offered.push_back({item.id, mark, std::move(word)});
    }
  }
  return offered;
}

std::optional<TOffered> TShelf::Headword(const std::string& word) const {
  // Headwords that look up as word come first among those that begin with it: the file's
  // other cases, and with stripped keys its other spellings. A few cover them.
  constexpr std::size_t kSameLookUp = 16;
  for (const TShelfItem& item : items_) {
    if (!item.entry.enabled || item.state != TState::Open) continue;
    const std::vector<std::string> words = item.dictionary->HeadwordsStarting(word, kSameLookUp);
    // Only an exact match among the first kSameLookUp headwords counts, and the first open
    // dictionary in shelf order that has one is named.
    if (std::find(words.begin(), words.end(), word) != words.end())
      return TOffered{item.id, ShortName(item.entry.title), word};
  }
  return std::nullopt;
}

const userdict::TUserDictionary* TShelf::Dictionary(int id) const {
  for (const TShelfItem& item : items_) {
    // A closed, failed or unknown id gives nullptr.
    if (item.id == id && item.state == TState::Open) return item.dictionary.get();
  }
  return nullptr;
}

}  // namespace shelf
