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

}  // namespace

TShelf::TShelf(QString settingsFile, std::filesystem::path cacheFolder, TOpener opener,
               QObject* parent)
    : QObject(parent),
      settingsFile_(std::move(settingsFile)),
      cacheFolder_(std::move(cacheFolder)),
      opener_(opener ? std::move(opener) : TOpener(&userdict::Open)) {
  for (TShelfEntry& entry : LoadEntries(settingsFile_)) {
    TShelfItem item;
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
  if (worker_.joinable()) worker_.join();
  // A folder searched to the end still has its files kept; no one is left to tell.
  blockSignals(true);
  Drain(false);
}

void TShelf::Queue(TJob job) {
  {
    const std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
  }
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
  if (done_ >= total_) done_ = total_ = 0;
  if (!signal) {
    // Closing: a failure has no one left to tell; the next run reads the list it finds.
    if (save) Save();
    return;
  }
  emit Progress(done_, total_);
  emit Changed();
  for (const QString& failure : failures) emit Failed(failure);
  if (save) Save();
}

void TShelf::Save() {
  std::vector<TShelfEntry> entries;
  entries.reserve(items_.size());
  for (const TShelfItem& item : items_) entries.push_back(item.entry);
  try {
    SaveEntries(settingsFile_, entries);
  } catch (const ESettings& error) {
    emit SaveFailed(QString::fromUtf8(error.what()));
  }
}

void TShelf::AddFound(const QStringList& files) {
  for (const QString& file : files) {
    const QString path = QFileInfo(file).absoluteFilePath();
    const bool known = std::any_of(items_.begin(), items_.end(),
                                   [&](const TShelfItem& i) { return i.entry.file == path; });
    if (known) continue;
    TShelfItem item;
    item.id = nextId_++;
    item.entry.file = path;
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

void TShelf::AddFolder(const QString& folder) { Queue({true, 0, folder}); }

void TShelf::Remove(int row) {
  if (row < 0 || row >= static_cast<int>(items_.size())) return;
  items_.erase(items_.begin() + row);
  emit Changed();
  Save();
}

void TShelf::Move(int row, int delta) {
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
  std::vector<TFound> found;
  for (const TShelfItem& item : items_) {
    if (!item.entry.enabled || item.state != TState::Open) continue;
    TFound f;
    std::unordered_set<std::string> seen;
    for (const std::string& word : words) {
      if (word.empty()) continue;
      std::vector<userdict::TArticle> articles;
      try {
        articles = item.dictionary->Articles(word);
      } catch (const userdict::EUserDictionary& error) {
        // An article that cannot be read says so under its dictionary's bar; our entry and
        // the other dictionaries still show.
        articles.push_back(
            {word, "<p>" + QString::fromUtf8(error.what()).toHtmlEscaped().toStdString() + "</p>"});
      }
      for (userdict::TArticle& a : articles) {
        if (seen.insert(a.headword + '\0' + a.html).second) f.articles.push_back(std::move(a));
      }
    }
    if (f.articles.empty()) continue;
    f.id = item.id;
    f.title = item.entry.title;
    f.format = item.dictionary->Format();
    f.web = f.format == userdict::TFormat::MDict;
    found.push_back(std::move(f));
  }
  return found;
}

QString ShortName(const QString& title) {
  const QString name = title.simplified();
  // Width in the list: a Chinese character takes two places, a Latin letter one.
  constexpr int kRoom = 8;
  const auto width = [](QChar c) { return c.unicode() < 0x1100 ? 1 : 2; };
  int used = 0;
  for (const QChar c : name) used += width(c);
  if (used <= kRoom) return name;
  const QStringList words = name.split(QLatin1Char(' '), Qt::SkipEmptyParts);
  const bool latin =
      std::all_of(name.begin(), name.end(), [](QChar c) { return c.unicode() < 0x250; });
  if (latin && words.size() > 1) {
    QString initials;
    for (const QString& w : words) {
      if (w.front().isLetterOrNumber()) initials += w.front().toUpper();
    }
    if (!initials.isEmpty()) return initials.left(kRoom);
  }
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
    if (std::find(words.begin(), words.end(), word) != words.end())
      return TOffered{item.id, ShortName(item.entry.title), word};
  }
  return std::nullopt;
}

const userdict::TUserDictionary* TShelf::Dictionary(int id) const {
  for (const TShelfItem& item : items_) {
    if (item.id == id && item.state == TState::Open) return item.dictionary.get();
  }
  return nullptr;
}

}  // namespace shelf
