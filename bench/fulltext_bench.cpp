// The full-text search on a full dictionary with a learner-shaped MDict (the one mdict_window
// writes): typing in the real window (offscreen) before and while the MDict is indexed in the
// background, the indexing's time, the program's largest resident set meanwhile and the
// index's size; then the queries with both indexed; last, our own index written again from the
// stores as the dictionary builder writes it, its time and size against enci.dbf.
//
// fulltext_bench --dict=FOLDER --learner=MDX --work=FOLDER [--rounds=N] [--no-build]
// fulltext_bench --dict=FOLDER --work=FOLDER --build-only
//
// One line a case: case p50_ms p95_ms n (or a figure and what it is).

#include <sys/resource.h>

#include <QApplication>
#include <QStringDecoder>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "bench/Percentiles.h"
#include "bench/Session.h"
#include "fulltext/Index.h"
#include "fulltext/Library.h"
#include "store/StoreTable.h"
#include "store/gob.h"
#include "ui/Controls.h"

namespace fs = std::filesystem;
using bench::Percentile;

namespace {

// Only differences between two readings mean anything, since the steady clock's epoch is
// arbitrary.
double NowMs() {
  return std::chrono::duration<double, std::milli>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Prints one case as a row of name, 50th and 95th percentile, sample count and a description; the
// flush makes each row appear at once even when stdout is a pipe.
void Print(const char* name, const std::vector<double>& ms, const char* what) {
  std::printf("%-24s %7.2f %7.2f %5zu   %s\n", name, Percentile(ms, 0.5), Percentile(ms, 0.95),
              ms.size(), what);
  std::fflush(stdout);
}

// User plus system time of the whole process, all threads; seconds and microseconds are summed
// separately and then joined.
double CpuSeconds() {
  rusage use{};
  getrusage(RUSAGE_SELF, &use);
  return static_cast<double>(use.ru_utime.tv_sec + use.ru_stime.tv_sec) +
         static_cast<double>(use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e6;
}

// This thread's alone.
double ThreadCpuSeconds() {
  // RUSAGE_THREAD is Linux-only and counts just the calling thread.
  rusage use{};
  getrusage(RUSAGE_THREAD, &use);
  return static_cast<double>(use.ru_utime.tv_sec + use.ru_stime.tv_sec) +
         static_cast<double>(use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e6;
}

// What the process's other threads (the indexing's, Qt's) took of the processor meanwhile.
template <typename F>
auto OthersCpuMs(double& ms, F&& work) {
  // Both clocks are read before the work and again after; the process's growth minus this thread's
  // growth is what the other threads used. Example: process 3.0 s to 3.5 s, this thread 1.0 s to
  // 1.3 s, gives (0.5 − 0.3) × 1000 = 200 ms.
  const double all = CpuSeconds(), own = ThreadCpuSeconds();
  auto result = work();
  ms = ((CpuSeconds() - all) - (ThreadCpuSeconds() - own)) * 1000;
  return result;
}

// The VmRSS line is in kB, e.g. "VmRSS:   204800 kB": stod skips the spaces, stops at " kB", and
// 204800 / 1024 gives 200 MB. Returns 0 when the line is not found.
double ResidentMb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  return 0;
}

// The English keystrokes of lookup_table's keystroke-en, each until the window has painted.
std::vector<double> Typing(bench::Session& s, int rounds, fulltext::TIndexQueue* queue = nullptr) {
  // Five sequences of 5, 4, 5, 3 and 4 texts, so 21 timed keystrokes a round; 10 rounds give 210
  // samples.
  static const std::vector<std::vector<const char*>> kSequences = {
      {"a", "ap", "app", "appl", "apple"},
      {"b", "ba", "ban", "bank"},
      {"q", "qu", "qui", "quic", "quick"},
      {"t", "th", "the"},
      {"w", "we", "wen", "went"}};
  std::vector<double> ms;
  for (int r = 0; r < rounds; ++r) {
    for (const auto& sequence : kSequences) {
      // Clearing the box before each sequence is not timed, so every sequence starts from an empty
      // search.
      s.Window().Edit1->setText(QString());
      bench::Session::Flush();
      for (const char* text : sequence) {
        // Each sample covers the queue notice, the text change with its handler, and whatever
        // Flush then processes.
        const double start = NowMs();
        // As the search box's change handler tells the indexing.
        if (queue) queue->Typing();
        s.Window().Edit1->setText(QString::fromUtf8(text));
        bench::Session::Flush();
        ms.push_back(NowMs() - start);
      }
    }
  }
  return ms;
}

std::vector<double> Queries(fulltext::TLibrary& library, const std::vector<const char*>& queries,
                            int rounds, std::size_t& results) {
  std::vector<double> ms;
  for (int r = 0; r < rounds; ++r) {
    for (const char* q : queries) {
      const double start = NowMs();
      // Only the search itself is timed; adding up the result counts lets the caller print a
      // total.
      const fulltext::TAnswer a = library.Search(q);
      ms.push_back(NowMs() - start);
      results += a.results.size();
    }
  }
  return ms;
}

// Our entries read back from the stores, as the builder has them (UTF-8).
std::vector<fulltext::TEntryText> StoredEntries(const fs::path& dict) {
  std::vector<fulltext::TEntryText> entries;
  // Titles and texts each get their own decoder, since a decoder keeps state between calls.
  QStringDecoder titles("GBK"), texts("GBK");
  const auto utf8 = [](QStringDecoder& d, std::string_view gbk) {
    return QString(d.decode(QByteArrayView(gbk.data(), static_cast<qsizetype>(gbk.size()))))
        .toStdString();
  };
  {
    // The index store is opened with its key and, inside this block, closed before the entry store
    // is opened without one.
    TSQLiteDatabase index((dict / IndexStoreName).string(), IndexStoreKey);
    index.ForEachRow("SELECT id, title FROM enci ORDER BY id", [&](const TSQLiteRow& row) {
      entries.push_back({row.Integer(0), utf8(titles, row.Text(1).value_or("")), {}});
      return true;
    });
  }
  TSQLiteDatabase store((dict / EntryStoreName).string(), nullptr);
  // A merge over both tables, each ordered by id. Entries with no stored text keep empty markup,
  // and store rows whose id is not in the index are skipped. Example: index ids 1, 2, 4 and store
  // ids 1, 3, 4 leave 2 empty and skip 3.
  std::size_t at = 0;
  store.ForEachRow("SELECT id, a FROM enci ORDER BY id", [&](const TSQLiteRow& row) {
    while (at < entries.size() && entries[at].id < row.Integer(0)) ++at;
    if (at < entries.size() && entries[at].id == row.Integer(0))
      entries[at].markup = utf8(texts, row.Text(1).value_or(""));
    return true;
  });
  return entries;
}

void Build(const fs::path& dict, const fs::path& work) {
  const auto entries = StoredEntries(dict);
  // Reading the stores happens before the clocks start, so the figures cover only writing the
  // index.
  const double begin = NowMs(), cpu = CpuSeconds();
  const auto figures =
      fulltext::WriteOurIndex(entries, fulltext::LexiconOfEntries(entries), work / "ours", 2);
  const double took = (NowMs() - begin) / 1000;
  const auto dbf = fs::file_size(dict / EntryStoreName);
  std::printf(
      "%-24s %7.1f   s, %.1f s of processor time, %zu blocks (%zu distinct) of %zu "
      "entries, two threads\n",
      "fulltext-build-s", took, CpuSeconds() - cpu, figures.blocks, figures.documents,
      entries.size());
  // The size ratio against the entry store: a 50 MB index beside a 100 MB enci.dbf prints 0.50.
  std::printf("%-24s %7.1f   MB, %.2f of enci.dbf\n", "fulltext-index-mb",
              static_cast<double>(figures.bytes) / 1e6,
              static_cast<double>(figures.bytes) / static_cast<double>(dbf));
}

int Run(const fs::path& dict, const fs::path& mdx, const fs::path& work, int rounds, bool build) {
  // Removing the cache makes the MDict be indexed from scratch on every run.
  fs::remove_all(work / "cache");
  fs::create_directories(work);
  // remember is false, so no user database is created for this run.
  bench::Session s(dict.string(), dict / "html" / "encd.css", false);
  std::printf("# dictionary: %s; MDict: %s (%.1f MB)\n", dict.c_str(), mdx.c_str(),
              static_cast<double>(fs::file_size(mdx)) / 1e6);
  double idleOthers = 0, busyOthers = 0;
  // The idle typing runs before the library exists, giving the baseline for the ratio below.
  const auto idle = OthersCpuMs(idleOthers, [&] { return Typing(s, rounds); });
  Print("keystroke-en-idle", idle, "keystroke-en before the MDict is indexed");

  fulltext::TLibrary library(dict, work / "cache", fulltext::kDefaultCacheBytes, true);
  const double start = NowMs();
  // The peak is first sampled before indexing starts, so it is never below the starting resident
  // set.
  double peak = ResidentMb();
  library.SetDictionaries({mdx});
  // Passing the queue makes each keystroke notify the indexing, as the search box does.
  const auto busy = OthersCpuMs(busyOthers, [&] { return Typing(s, rounds, &library.Queue()); });
  // Checked straight after the typing, to say whether the indexing lasted through all of it.
  const bool stillIndexing =
      library.Queue().Status(mdx).state == fulltext::TIndexStatus::TState::Indexing;
  Print("keystroke-en-indexing", busy,
        stillIndexing ? "keystroke-en while the MDict is indexed in the background"
                      : "keystroke-en (the indexing ended before the typing did)");
  // Above 1 means keystrokes were slower while indexing: e.g. 12 ms against 8 ms prints 1.50.
  std::printf("%-24s %7.2f\n", "ratio keystroke-en-p95",
              Percentile(busy, 0.95) / Percentile(idle, 0.95));
  // Independent of the machine's load: whatever the indexing did while the user typed.
  std::printf(
      "%-24s %7.1f   ms of processor time on the other threads while typing (%.1f before "
      "the indexing)\n",
      "others-cpu-typing-ms", busyOthers, idleOthers);
  // Polls every 100 ms, sampling the resident set each time and processing events so queued
  // signals are delivered; it ends only on Indexed or Failed.
  for (;;) {
    const auto status = library.Queue().Status(mdx);
    if (status.state == fulltext::TIndexStatus::TState::Indexed ||
        status.state == fulltext::TIndexStatus::TState::Failed) {
      if (!status.message.empty()) std::printf("# %s\n", status.message.c_str());
      break;
    }
    peak = std::max(peak, ResidentMb());
    QCoreApplication::processEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  // start was taken before SetDictionaries, so this time includes the typing done meanwhile.
  const double seconds = (NowMs() - start) / 1000;
  const auto indexBytes = fulltext::FolderBytes(library.Queue().FolderOf(mdx) / "index");
  std::printf("%-24s %7.1f   s from the start to indexed, at the lowest priority\n",
              "mdict-fulltext-index-s", seconds);
  std::printf("%-24s %7.1f   MB, the program's largest resident set while indexing\n",
              "mdict-fulltext-rss-mb", peak);
  std::printf("%-24s %7.1f   MB, %.2f of the .mdx\n", "mdict-fulltext-index-mb",
              static_cast<double>(indexBytes) / 1e6,
              static_cast<double>(indexBytes) / static_cast<double>(fs::file_size(mdx)));

  // found accumulates over all three query groups and is printed once.
  std::size_t found = 0;
  Print("fulltext-phrase",
        Queries(library,
                {"\"look forward to\"", "\"in spite of\"", "\"as a result\"", "\"take part in\"",
                 "\"at the same time\""},
                rounds, found),
        "a quoted phrase, the first screen");
  Print("fulltext-word",
        Queries(library, {"water", "time", "make", "good", "people"}, rounds, found),
        "a common word, the first screen");
  Print("fulltext-zh", Queries(library, {"坚持", "生活", "学习", "经济", "发展"}, rounds, found),
        "a Chinese word, the first screen");
  std::printf("# results found: %zu\n", found);

  if (build) Build(dict, work);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Runs offscreen unless the caller chose a platform.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  fs::path dict, mdx, work;
  int rounds = 10;
  bool build = true, buildOnly = false;
  // Any unknown argument clears dict and stops parsing, which leads to the usage text.
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--dict=", 0) == 0) {
      dict = fs::absolute(arg.substr(7));
    } else if (arg.rfind("--learner=", 0) == 0) {
      mdx = fs::absolute(arg.substr(10));
    } else if (arg.rfind("--work=", 0) == 0) {
      work = fs::absolute(arg.substr(7));
    } else if (arg.rfind("--rounds=", 0) == 0) {
      // A missing or non-numeric count makes atoi return 0, which is raised to 1.
      rounds = std::max(1, std::atoi(arg.c_str() + 9));
    } else if (arg == "--no-build") {
      build = false;
    } else if (arg == "--build-only") {
      buildOnly = true;
    } else {
      dict.clear();
      break;
    }
  }
  // Build-only needs no MDict and makes no QApplication or window.
  if (buildOnly && !dict.empty() && !work.empty()) {
    Build(dict, work);
    return 0;
  }
  if (dict.empty() || mdx.empty() || work.empty()) {
    std::cerr << "usage: fulltext_bench --dict=FOLDER --learner=MDX --work=FOLDER [--rounds=N] "
                 "[--no-build]\n       fulltext_bench --dict=FOLDER --work=FOLDER --build-only\n";
    return 2;
  }
  try {
    // The QApplication must exist before Run, whose Session makes widgets; a failed start-up
    // throws from the Session and ends here with exit code 1.
    QApplication application(argc, argv);
    return Run(dict, mdx, work, rounds, build);
  } catch (const std::exception& e) {
    std::cerr << "fulltext_bench: " << e.what() << "\n";
    return 1;
  }
}
