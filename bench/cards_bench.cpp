// The wordbook's Anki export with recordings and articles from a user's MDict dictionary:
// 1,000 saved words read from a dictionary of 20,000 headwords (about 18 MB of articles, each
// linking two recordings of 6 KB in a 240 MB .mdd, written once by the tests' own writer into a
// private folder), their recordings copied into a media folder and the Anki text made. Both
// dictionaries are open and their indexes cached before timing, as after the shelf opened them.
// Run: build/bench/cards_bench. One export per repetition; p50 and p95 over repetitions.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QString>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/Percentiles.h"
#include "entry/Card.h"
#include "shelf/CardExtras.h"
#include "tests/userdict/MdictWriter.h"
#include "userdict/UserDictionary.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kHeadwords = 20000;
constexpr std::size_t kSaved = 1000;

std::string Word(std::size_t i) { return bench::GeneratedWord(i); }

class Folder {
 public:
  Folder() {
    std::string pattern = (fs::temp_directory_path() / "qinghe-cards-bench-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
    std::mt19937 random(27);
    std::vector<userdict::test::TMdictEntry> articles, sounds;
    for (std::size_t i = 0; i < kHeadwords; ++i) {
      const std::string w = Word(i);
      std::string html = "<script>x()</script><div class=\"entry\"><b>" + w +
                         "</b> BrE <a href=\"sound://" + w + "_uk.mp3\"><img src=\"s.png\"></a> " +
                         "NAmE <a href=\"sound://" + w + "_us.mp3\"><img src=\"s.png\"></a> ";
      while (html.size() < 900) {
        const int c = static_cast<int>(random() % 28);
        html += c < 26 ? static_cast<char>('a' + c) : c == 26 ? ' ' : '\n';
      }
      articles.push_back({w, html + "</div>"});
      for (const char* accent : {"_uk.mp3", "_us.mp3"}) {
        std::string bytes(6000, '\0');
        for (char& b : bytes) b = static_cast<char>(random());
        sounds.push_back({"\\" + w + accent, std::move(bytes)});
      }
    }
    const auto byKey = [](const auto& a, const auto& b) { return a.key < b.key; };
    std::sort(articles.begin(), articles.end(), byKey);
    std::sort(sounds.begin(), sounds.end(), byKey);
    userdict::test::TMdictLayout layout;
    layout.keysPerBlock = 1500;
    layout.recordBytesPerBlock = 64 * 1024;
    userdict::test::WriteFile(path_ / "big.mdx", userdict::test::WriteMdict(layout, articles));
    layout.mdd = true;
    userdict::test::WriteFile(path_ / "big.mdd", userdict::test::WriteMdict(layout, sounds));
    std::fprintf(stderr, "cards_bench: %s, .mdx %.1f MB, .mdd %.1f MB\n", path_.c_str(),
                 static_cast<double>(fs::file_size(path_ / "big.mdx")) / 1e6,
                 static_cast<double>(fs::file_size(path_ / "big.mdd")) / 1e6);
  }
  ~Folder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

void ExportWithRecordings(benchmark::State& state) {
  static const Folder folder;
  const auto dictionary = userdict::Open(folder.Path() / "big.mdx", {folder.Path() / "cache"});
  std::vector<std::string> words;
  std::vector<entry::TCard> cards;
  for (std::size_t i = 0; i < kSaved; ++i) {
    words.push_back(Word(i * 7919 % kHeadwords));
    cards.emplace_back();
    cards.back().word = QString::fromStdString(words.back());
  }
  shelf::TExtrasRequest request;
  request.sound = request.article = true;
  request.mediaFolder = folder.Path() / "collection.media";
  std::size_t recordings = 0;
  for (auto _ : state) {
    const std::vector<shelf::TCardExtras> extras =
        shelf::ReadExtras({dictionary.get()}, words, request);
    recordings = 0;
    for (std::size_t i = 0; i < cards.size(); ++i) {
      cards[i].sound = QString::fromStdString(extras[i].sound);
      cards[i].article = QString::fromStdString(extras[i].article);
      if (!extras[i].sound.empty()) ++recordings;
    }
    benchmark::DoNotOptimize(entry::AnkiText(cards, {true, true}));
  }
  if (recordings != kSaved) state.SkipWithError("a recording was not found");
  state.counters["words"] = static_cast<double>(kSaved);
}

}  // namespace

BENCHMARK(ExportWithRecordings)
    ->Name("cards-export-1000")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(10)
    ->ComputeStatistics("p50", bench::P50)
    ->ComputeStatistics("p95", bench::P95)
    ->ReportAggregatesOnly(true);

BENCHMARK_MAIN();
