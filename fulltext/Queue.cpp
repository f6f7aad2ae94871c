/*
 * Builds the user dictionaries' full-text indexes on one worker thread that the constructor starts
 * and the destructor joins. Public calls change the file lists and sets under mutex_ and wake the
 * worker through wake_. The worker's loop first runs CheckFiles to read each newly listed index's
 * state from disk, then takes the first file NextJob allows and indexes it with
 * IndexUserDictionary. Progress and the final state go into status_, and changed_ is called with
 * the mutex released. The atomic cancel_ ends a build midway, quietFrom_ (set by Typing) holds
 * each step back in Pause, and idle_ wakes Wait and a non-background SetDictionaries.
 */
#include "fulltext/Queue.h"

#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "fulltext/Index.h"
#include "userdict/UserDictionary.h"

namespace fs = std::filesystem;

namespace fulltext {
namespace {

// The indexing thread gets the processor and the disk only when nothing else wants them, so
// typing never waits for it.
void LowestPriority() {
  // SCHED_IDLE takes only a static priority of 0. The nice value of 19 is set on this thread's own
  // id, and the I/O class is set to idle, so the caller's other threads keep their priority.
  sched_param param{};
  param.sched_priority = 0;
  (void)sched_setscheduler(0, SCHED_IDLE, &param);
  (void)setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 19);
  constexpr int kWhoProcess = 1, kClassIdle = 3, kClassShift = 13;
  (void)syscall(SYS_ioprio_set, kWhoProcess, 0, kClassIdle << kClassShift);
}

// 64-bit FNV-1a is fixed from run to run, unlike std::hash, so a dictionary finds the same cache
// folder after a restart.
std::uint64_t Fnv(const std::string& s) {
  std::uint64_t h = 1469598103934665603ull;
  for (const char c : s) {
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ull;
  }
  return h;
}

// A stale index stays searchable while it is rebuilt, and an unfinished one reports how far it
// got. For example, resumeAt 250 of total 1000 gives 25. A total of 0 leaves percent at 0, which
// also avoids dividing by zero.
TIndexStatus StatusOnDisk(const fs::path& folder, const fs::path& file) {
  TIndexStatus s;
  const TUserIndexState state = UserIndexState(folder, file);
  s.searchable = state.complete || state.stale;
  if (state.damaged) s.message = "全文索引已损坏，正在重新建立";
  if (state.complete) {
    s.state = TIndexStatus::TState::Indexed;
    s.percent = 100;
  } else if (state.total) {
    s.percent = static_cast<int>(state.resumeAt * 100 / state.total);
  }
  return s;
}

}  // namespace

// worker_ is declared last, so every other member is built before the thread reads it. The
// priority is lowered inside the thread so that only the worker is affected.
TIndexQueue::TIndexQueue(fs::path cacheFolder, TLexicon lexicon, std::uint64_t maxBytes,
                         bool background)
    : cache_(std::move(cacheFolder)),
      lexicon_(std::move(lexicon)),
      maxBytes_(maxBytes),
      background_(background) {
  worker_ = std::thread([this, background] {
    if (background) LowestPriority();
    Work();
  });
}

// cancel_ makes a running IndexUserDictionary and Pause return, and quit_ ends Work's wait. The
// join must finish before the members it uses are destroyed.
TIndexQueue::~TIndexQueue() {
  {
    const std::lock_guard lock(mutex_);
    quit_ = true;
    cancel_ = true;
  }
  wake_.notify_all();
  worker_.join();
}

// The absolute path's hash is written as 16 hex digits, plus the terminator, in 24 bytes. If the
// path cannot be made absolute, it is hashed as given.
fs::path TIndexQueue::FolderOf(const fs::path& file) const {
  std::error_code error;
  const fs::path absolute = fs::absolute(file, error);
  char name[24];
  std::snprintf(name, sizeof name, "%016llx",
                static_cast<unsigned long long>(Fnv((error ? file : absolute).string())));
  return cache_ / name;
}

void TIndexQueue::OnChanged(std::function<void()> changed) {
  const std::lock_guard lock(mutex_);
  changed_ = std::move(changed);
}

void TIndexQueue::SetDictionaries(const std::vector<fs::path>& files) {
  std::unique_lock lock(mutex_);
  files_ = files;
  cancelled_.clear();
  // Each file is looked at again: it may have changed since its index was built.
  unchecked_.clear();
  for (const fs::path& f : files_)
    if (!(busy_ && f == current_)) unchecked_.insert(f);
  if (busy_ && std::find(files_.begin(), files_.end(), current_) == files_.end()) cancel_ = true;
  wake_.notify_all();
  // A tool's queue returns only after CheckFiles has read every listed file, so Status and IndexOf
  // answer from disk right away.
  if (!background_) idle_.wait(lock, [&] { return unchecked_.empty() || quit_; });
}

void TIndexQueue::Cancel() {
  const std::lock_guard lock(mutex_);
  if (busy_) {
    // cancelled_ keeps NextJob from taking the file again until SetDictionaries or Rebuild clears
    // it.
    cancelled_.insert(current_);
    cancel_ = true;
    wake_.notify_all();
  }
}

void TIndexQueue::Stop(const fs::path& file) {
  std::function<void()> changed;
  {
    const std::lock_guard lock(mutex_);
    // For a file never seen, this inserts a default Waiting entry, which is then marked Stopped.
    TIndexStatus& s = status_[file];
    // Nothing left to stop.
    if (s.state != TIndexStatus::TState::Waiting && s.state != TIndexStatus::TState::Indexing)
      return;
    stopped_.insert(file);
    s.state = TIndexStatus::TState::Stopped;
    if (busy_ && file == current_) cancel_ = true;
    changed = changed_;
  }
  wake_.notify_all();
  // The callback runs after the lock is released, so it can call Status without deadlocking on the
  // non-recursive mutex.
  if (changed) changed();
}

void TIndexQueue::Resume(const fs::path& file) {
  std::function<void()> changed;
  {
    const std::lock_guard lock(mutex_);
    if (!stopped_.erase(file)) return;
    cancelled_.erase(file);
    TIndexStatus& s = status_[file];
    // Another state set meanwhile, such as Indexed, is kept as it is.
    if (s.state == TIndexStatus::TState::Stopped) s.state = TIndexStatus::TState::Waiting;
    changed = changed_;
  }
  wake_.notify_all();
  if (changed) changed();
}

void TIndexQueue::Typing() {
  constexpr std::int64_t kQuietNs = 500'000'000;
  // This is a lock-free atomic store, so the window's thread never waits here. Pause sleeps until
  // this moment, which is 0.5 s after the last keystroke.
  quietFrom_ = std::chrono::steady_clock::now().time_since_epoch().count() + kQuietNs;
}

void TIndexQueue::Rebuild(const fs::path& file) {
  {
    const std::lock_guard lock(mutex_);
    // The folder of the file being built is in use, so the request is ignored.
    if (busy_ && file == current_) return;
    std::error_code ignored;
    fs::remove_all(FolderOf(file) / "index", ignored);
    // A default status (Waiting, not searchable) lets NextJob pick the file again.
    status_[file] = TIndexStatus{};
    cancelled_.erase(file);
    if (stopped_.count(file)) status_[file].state = TIndexStatus::TState::Stopped;
  }
  wake_.notify_all();
}

TIndexStatus TIndexQueue::Status(const fs::path& file) const {
  const std::lock_guard lock(mutex_);
  const auto it = status_.find(file);
  return it == status_.end() ? TIndexStatus{} : it->second;
}

fs::path TIndexQueue::IndexOf(const fs::path& file) const {
  {
    const std::lock_guard lock(mutex_);
    const auto it = status_.find(file);
    if (it == status_.end() || !it->second.searchable) return {};
  }
  // FolderOf reads only the const cache_, so it runs without the lock.
  return FolderOf(file) / "index";
}

void TIndexQueue::Wait() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [&] {
    if (busy_ || !unchecked_.empty()) return false;
    fs::path next;
    // NextJob needs the lock, and the wait's predicate holds it.
    return !NextJob(next);
  });
}

// Under mutex_.
bool TIndexQueue::NextJob(fs::path& file) {
  for (const fs::path& f : files_) {
    // The first eligible file in the user's order wins. Files not yet checked are skipped, so an
    // index that may be current is not rebuilt before its disk state is known.
    const TIndexStatus& s = status_[f];
    if (s.state == TIndexStatus::TState::Indexed || s.state == TIndexStatus::TState::Failed ||
        cancelled_.count(f) || stopped_.count(f) || unchecked_.count(f))
      continue;
    file = f;
    return true;
  }
  return false;
}

void TIndexQueue::MakeRoom(const fs::path& keep) {
  // A bound of 0 means unbounded.
  if (!maxBytes_) return;
  std::vector<fs::path> wanted;
  {
    const std::lock_guard lock(mutex_);
    for (const fs::path& f : files_) wanted.push_back(FolderOf(f));
  }
  // The indexes of dictionaries no longer in the list go first, the oldest first.
  std::vector<std::pair<fs::file_time_type, fs::path>> spare;
  std::error_code error;
  for (const auto& item : fs::directory_iterator(cache_, error)) {
    if (!item.is_directory(error) || item.path() == keep || item.path() == cache_ / kKeysFolder ||
        std::find(wanted.begin(), wanted.end(), item.path()) != wanted.end())
      continue;
    spare.emplace_back(item.last_write_time(error), item.path());
  }
  std::sort(spare.begin(), spare.end());
  // For example, with 5 GiB in the cache, a 4 GiB bound and spare folders of 0.6 and 0.7 GiB, both
  // spare folders go, leaving 3.7 GiB. The listed indexes are never removed, even when they alone
  // exceed the bound.
  std::uint64_t bytes = FolderBytes(cache_);
  for (const auto& [time, folder] : spare) {
    if (bytes <= maxBytes_) break;
    const std::uint64_t freed = FolderBytes(folder);
    fs::remove_all(folder, error);
    // Taking min() keeps bytes from wrapping below zero.
    if (!error) bytes -= std::min(bytes, freed);
  }
}

void TIndexQueue::CheckFiles() {
  std::set<fs::path> files;
  {
    const std::lock_guard lock(mutex_);
    if (unchecked_.empty()) return;
    files = unchecked_;
  }
  std::map<fs::path, TIndexStatus> found;
  // Disk reads run unlocked, so callers never wait on the disk.
  for (const fs::path& f : files) found[f] = StatusOnDisk(FolderOf(f), f);
  std::function<void()> changed;
  {
    const std::lock_guard lock(mutex_);
    for (auto& [f, s] : found) {
      // Left out meanwhile: its old state stays.
      if (!unchecked_.erase(f)) continue;
      if (stopped_.count(f) && s.state == TIndexStatus::TState::Waiting)
        s.state = TIndexStatus::TState::Stopped;
      status_[f] = std::move(s);
    }
    changed = changed_;
  }
  idle_.notify_all();
  if (changed) changed();
}

void TIndexQueue::Pause() {
  // Pause loops because a keystroke during the wait moves quietFrom_ later. Newly listed files, a
  // cancel or quit wake it early.
  for (;;) {
    // Reading a few files of an index is no work worth holding back for typing.
    CheckFiles();
    const std::int64_t now = std::chrono::steady_clock::now().time_since_epoch().count();
    const std::int64_t until = quietFrom_.load();
    if (now >= until || cancel_) return;
    std::unique_lock lock(mutex_);
    wake_.wait_for(lock, std::chrono::nanoseconds(until - now),
                   [&] { return !unchecked_.empty() || cancel_ || quit_; });
  }
}

void TIndexQueue::Work() {
  for (;;) {
    CheckFiles();
    fs::path file;
    bool damaged = false;
    std::function<void()> started;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return quit_ || !unchecked_.empty() || NextJob(file); });
      if (quit_) return;
      // Fresh disk states come before any job is chosen.
      if (!unchecked_.empty()) continue;
      busy_ = true;
      current_ = file;
      // Cleared for each job, so an earlier cancel does not stop this one.
      cancel_ = false;
      status_[file].state = TIndexStatus::TState::Indexing;
      // Only StatusOnDisk's damage note can be in the message here, because Failed files are never
      // picked.
      damaged = !status_[file].message.empty();
      started = changed_;
    }
    // Told at once: the first step may wait for the user to stop typing.
    if (started) started();
    const fs::path folder = FolderOf(file);
    TIndexStatus done;
    try {
      Pause();
      std::error_code error;
      fs::create_directories(cache_, error);
      MakeRoom(folder);
      TUserIndexLimits limits;
      limits.between = [this] { Pause(); };
      if (maxBytes_) {
        // The cache's total includes this folder. For example, a 4 GiB bound with 3.5 GiB in other
        // folders leaves 0.5 GiB; when the others fill the bound, the limit is 1 byte.
        const std::uint64_t others = FolderBytes(cache_) - FolderBytes(folder);
        limits.maxBytes = maxBytes_ > others ? maxBytes_ - others : 1;
      }
      userdict::TOpenOptions options{cache_ / kKeysFolder};
      options.pause = limits.between;
      const auto dictionary = userdict::Open(file, options);
      const TUserIndexReport report = IndexUserDictionary(
          *dictionary, lexicon_, folder, cancel_,
          [&](std::uint64_t at, std::uint64_t total) {
            std::function<void()> changed;
            {
              const std::lock_guard lock(mutex_);
              auto& s = status_[file];
              s.percent =
                  total ? static_cast<int>(std::min<std::uint64_t>(at * 100 / total, 99)) : 0;
              changed = changed_;
            }
            if (changed) changed();
          },
          limits);
      // Read from disk, so searchable reflects what was committed, even after a cancel or a
      // failure.
      done = StatusOnDisk(folder, file);
      done.skipped = report.skipped;
      if (report.outcome == TUserIndexReport::TOutcome::Failed) {
        done.state = TIndexStatus::TState::Failed;
        done.message = report.message;
      } else if (report.outcome == TUserIndexReport::TOutcome::Cancelled) {
        // A cancelled file waits, and cancelled_ or stopped_ keep it from being restarted at once.
        done.state = TIndexStatus::TState::Waiting;
      } else if (damaged) {
        done.message = "全文索引曾损坏，已重新建立";
      }
    } catch (const std::exception& e) {
      // A file that cannot be opened: the others are still indexed.
      done = StatusOnDisk(folder, file);
      done.state = TIndexStatus::TState::Failed;
      done.message = e.what();
    }
    std::function<void()> changed;
    {
      const std::lock_guard lock(mutex_);
      if (stopped_.count(file) && done.state == TIndexStatus::TState::Waiting)
        done.state = TIndexStatus::TState::Stopped;
      // A file unlisted meanwhile without a status entry gets none.
      if (std::find(files_.begin(), files_.end(), file) != files_.end() || status_.count(file))
        status_[file] = done;
      busy_ = false;
      changed = changed_;
    }
    idle_.notify_all();
    if (changed) changed();
  }
}

}  // namespace fulltext
