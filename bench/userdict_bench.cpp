// Opening a user's MDict dictionary of about 100 MB (176,000 headwords, zlib, written once by
// the tests' own writer into a private folder): userdict-open with its index cached (until
// ready for look-ups), its first opening without a cache (reads every key block and writes the
// cache; also given in seconds per 100 MB), and the articles of one word once open.
// userdict-open-first-peak: the same first opening and one look-up in a process of its own
// (this program started again), as a user's first opening is: its seconds and its peak
// resident memory in MB.
// mdict-large-block-articles and mdict-large-block-within: what the interface thread pays for
// a word whose record block (16 MB opened, another block opened before it) is not at hand: the
// whole read, as every look-up was read before, and the look-up with the shelf's budget that
// leaves it to the reading thread. CPU time is the calling thread's.
// Run: build/bench/userdict_bench [--benchmark_filter=...]; QINGHE_BENCH_MDICT_MB=N for
// another size. p50 and p95 are over repetitions of one opening each.

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/Percentiles.h"
#include "shelf/Shelf.h"
#include "tests/userdict/MdictWriter.h"
#include "userdict/UserDictionary.h"

namespace {

namespace fs = std::filesystem;

std::string Word(std::size_t i) { return bench::GeneratedWord(i); }

class Folder {
 public:
  Folder() {
    std::string pattern = (fs::temp_directory_path() / "qinghe-userdict-bench-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
    const char* mb = std::getenv("QINGHE_BENCH_MDICT_MB");
    const std::size_t count =
        static_cast<std::size_t>(176000.0 * (mb ? std::atof(mb) : 100.0) / 100.0);
    std::mt19937 random(27);
    std::vector<userdict::test::TMdictEntry> entries;
    entries.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
      std::string html = "<div class=\"entry\"><b>" + Word(i) + "</b> ";
      while (html.size() < 900) {
        const int c = static_cast<int>(random() % 28);
        html += c < 26 ? static_cast<char>('a' + c) : c == 26 ? ' ' : '\n';
      }
      entries.push_back({Word(i), html + "</div>"});
    }
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.key < b.key; });
    userdict::test::TMdictLayout layout;
    layout.keysPerBlock = 1500;
    layout.recordBytesPerBlock = 64 * 1024;
    const std::string bytes = userdict::test::WriteMdict(layout, entries);
    mdx_ = path_ / "big.mdx";
    userdict::test::WriteFile(mdx_, bytes);
    std::fprintf(stderr, "userdict_bench: %s, %.1f MB, %zu headwords\n", mdx_.c_str(),
                 static_cast<double>(bytes.size()) / 1e6, count);
  }
  ~Folder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& Mdx() const { return mdx_; }
  fs::path Cache() const { return path_ / "cache"; }
  double Megabytes() const { return static_cast<double>(fs::file_size(mdx_)) / 1e6; }

 private:
  fs::path path_, mdx_;
};

const Folder& Dictionary() {
  static const Folder folder;
  return folder;
}

void OpenCached(benchmark::State& state) {
  const Folder& d = Dictionary();
  userdict::Open(d.Mdx(), {d.Cache()});  // the cache in place
  for (auto _ : state) {
    auto dict = userdict::Open(d.Mdx(), {d.Cache()});
    benchmark::DoNotOptimize(dict);
  }
}

void OpenFirst(benchmark::State& state) {
  const Folder& d = Dictionary();
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(d.Cache());
    state.ResumeTiming();
    auto dict = userdict::Open(d.Mdx(), {d.Cache()});
    benchmark::DoNotOptimize(dict);
  }
  state.counters["MB"] = d.Megabytes();
}

// In the process started by OpenFirstPeak: the dictionary opened without a cache, one word;
// then the process's peak resident memory (VmHWM, kB) written to report. The peak is read
// here: the one wait4 gives counts the starting program's memory from before the exec.
int OpenOnce(const char* mdx, const char* report) {
  const auto dict = userdict::Open(mdx);
  if (dict->Articles(Word(0)).empty()) return 1;
  std::FILE* status = std::fopen("/proc/self/status", "r");
  char line[256];
  long peak = -1;
  while (status && std::fgets(line, sizeof line, status))
    if (std::strncmp(line, "VmHWM:", 6) == 0) peak = std::atol(line + 6);
  if (status) std::fclose(status);
  std::FILE* out = std::fopen(report, "w");
  if (!out || peak < 0) return 1;
  std::fprintf(out, "%ld\n", peak);
  return std::fclose(out) == 0 ? 0 : 1;
}

void OpenFirstPeak(benchmark::State& state) {
  const Folder& d = Dictionary();
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  const std::string report = (d.Cache().parent_path() / "peak.txt").string();
  double peakMb = 0, seconds = 0;
  for (auto _ : state) {
    const char* argv[] = {self.c_str(), "--open-once", d.Mdx().c_str(), report.c_str(), nullptr};
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    if (::posix_spawn(&child, self.c_str(), nullptr, nullptr, const_cast<char**>(argv), environ) !=
        0) {
      state.SkipWithError("cannot start");
      break;
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::FILE* in = std::fopen(report.c_str(), "r");
    long peak = -1;
    if (in) {
      if (std::fscanf(in, "%ld", &peak) != 1) peak = -1;
      std::fclose(in);
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || peak < 0) {
      state.SkipWithError("the opening failed");
      break;
    }
    state.SetIterationTime(elapsed);
    seconds = elapsed;
    peakMb = static_cast<double>(peak) / 1024.0;
  }
  state.counters["seconds"] = seconds;
  state.counters["peak_MB"] = peakMb;
  state.counters["MB"] = d.Megabytes();
}

void Articles(benchmark::State& state) {
  const Folder& d = Dictionary();
  const auto dict = userdict::Open(d.Mdx(), {d.Cache()});
  std::size_t i = 0;
  for (auto _ : state) {
    auto articles = dict->Articles(Word(i));
    if (articles.empty()) state.SkipWithError("word not found");
    i = (i * 7919 + 13) % dict->HeadwordCount();
    benchmark::DoNotOptimize(articles);
  }
}

// Two record blocks of 16 MB each, 2,048 articles of 8 KB in each.
class LargeBlocks {
 public:
  static constexpr std::size_t kPerBlock = 2048;
  LargeBlocks() {
    std::string pattern = (fs::temp_directory_path() / "qinghe-large-block-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
    std::mt19937 random(5);
    std::vector<userdict::test::TMdictEntry> entries;
    for (std::size_t i = 0; i < 2 * kPerBlock; ++i) {
      std::string html;
      while (html.size() < 8 * 1024) html += static_cast<char>('a' + random() % 26);
      entries.push_back({Key(i), html});
    }
    userdict::test::TMdictLayout layout;
    layout.keysPerBlock = 1024;
    layout.recordBytesPerBlock = kPerBlock * 8 * 1024;
    mdx_ = path_ / "large.mdx";
    userdict::test::WriteFile(mdx_, userdict::test::WriteMdict(layout, entries));
  }
  ~LargeBlocks() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  static std::string Key(std::size_t i) {
    char key[16];
    std::snprintf(key, sizeof key, "k%06zu", i);
    return key;
  }
  const fs::path& Mdx() const { return mdx_; }

 private:
  fs::path path_, mdx_;
};

const LargeBlocks& Large() {
  static const LargeBlocks large;
  return large;
}

// Each look-up in the other block than the last: never at hand.
template <bool kWithin>
void LargeBlock(benchmark::State& state) {
  const auto dict = userdict::Open(Large().Mdx());
  std::size_t i = 0;
  for (auto _ : state) {
    ++i;
    const std::string word = LargeBlocks::Key((i % 2) * LargeBlocks::kPerBlock + i % 97);
    if constexpr (kWithin) {
      auto articles = dict->ArticlesWithin(word, shelf::kReadAtOnce);
      if (articles) state.SkipWithError("read within the budget");
      benchmark::DoNotOptimize(articles);
    } else {
      auto articles = dict->Articles(word);
      if (articles.empty()) state.SkipWithError("word not found");
      benchmark::DoNotOptimize(articles);
    }
  }
}

}  // namespace

BENCHMARK(OpenCached)
    ->Name("userdict-open")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(40)
    ->ComputeStatistics("p50", bench::P50)
    ->ComputeStatistics("p95", bench::P95)
    ->ReportAggregatesOnly(true);
BENCHMARK(OpenFirst)
    ->Name("userdict-open-first")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ComputeStatistics("p50", bench::P50)
    ->ComputeStatistics("p95", bench::P95)
    ->ReportAggregatesOnly(true);
BENCHMARK(OpenFirstPeak)
    ->Name("userdict-open-first-peak")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->ComputeStatistics("p50", bench::P50)
    ->ComputeStatistics("p95", bench::P95)
    ->ReportAggregatesOnly(true);
BENCHMARK(Articles)
    ->Name("mdict-articles")
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(200)
    ->Repetitions(10)
    ->ComputeStatistics("p50", bench::P50)
    ->ComputeStatistics("p95", bench::P95)
    ->ReportAggregatesOnly(true);

BENCHMARK(LargeBlock<false>)
    ->Name("mdict-large-block-articles")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10)
    ->Repetitions(5)
    ->ComputeStatistics("p50", bench::P50)
    ->ComputeStatistics("p95", bench::P95)
    ->ReportAggregatesOnly(true);
BENCHMARK(LargeBlock<true>)
    ->Name("mdict-large-block-within")
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(200)
    ->Repetitions(5)
    ->ComputeStatistics("p50", bench::P50)
    ->ComputeStatistics("p95", bench::P95)
    ->ReportAggregatesOnly(true);

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--open-once") == 0) return OpenOnce(argv[2], argv[3]);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
