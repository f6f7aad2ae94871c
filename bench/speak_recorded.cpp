// speak-recorded: a click of the speak button on a word whose recording sits in a user's MDict
// resource file of about 100 MB, until the player reports it playing (its first samples decoded
// and handed to the audio output). The window runs offscreen over a small synthetic dictionary
// of ours; the user's .mdx (one headword) and its .mdd (the recording among 100 MB of other
// resources, zlib blocks of 64 KiB) are written once by the tests' own MDict writer. The
// recording is a generated half-second tone: wav, or mp3 when GStreamer's lamemp3enc can make
// one (speak-recorded-mp3). The first click of the run, which loads the media backend, is
// given apart (speak-recorded-first).
//
// An audio output is needed, e.g. a PulseAudio server with a null sink (PULSE_SERVER=...).
// Run: build/bench/speak_recorded [--benchmark_filter=...]; QINGHE_BENCH_MDD_MB=N for another
// size. p50 and p95 are over repetitions of one click each; CPU is the interface thread's.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSettings>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/RecordingPlayer.h"
#include "app/lexora.h"
#include "bench/Percentiles.h"
#include "bench/SyntheticDictionary.h"
#include "desktop/QtSoundPlayer.h"
#include "shelf/Shelf.h"
#include "store/gob.h"
#include "tests/support/Fakes.h"
#include "tests/userdict/MdictWriter.h"
#include "ui/Controls.h"
#include "ui/Files.h"
#include "ui/Gbk.h"

namespace {

namespace fs = std::filesystem;
using userdict::test::TMdictEntry;

constexpr const char* kWord = "qinghetone";

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Half a second of 440 Hz, 16 kHz mono 16-bit.
std::string Wav() {
  const int rate = 16000, count = rate / 2;
  std::string pcm;
  for (int i = 0; i < count; ++i) {
    const auto v = static_cast<std::int16_t>(12000 * std::sin(2 * M_PI * 440 * i / rate));
    pcm += static_cast<char>(v & 0xff);
    pcm += static_cast<char>((v >> 8) & 0xff);
  }
  const auto le32 = [](std::uint32_t n) {
    return std::string{static_cast<char>(n), static_cast<char>(n >> 8), static_cast<char>(n >> 16),
                       static_cast<char>(n >> 24)};
  };
  const auto le16 = [](std::uint16_t n) {
    return std::string{static_cast<char>(n), static_cast<char>(n >> 8)};
  };
  return "RIFF" + le32(36 + static_cast<std::uint32_t>(pcm.size())) + "WAVEfmt " + le32(16) +
         le16(1) + le16(1) + le32(rate) + le32(rate * 2) + le16(2) + le16(16) + "data" +
         le32(static_cast<std::uint32_t>(pcm.size())) + pcm;
}

// The tone as mp3, made by GStreamer; empty when it cannot.
std::string MakeMp3(const fs::path& folder) {
  const fs::path wav = folder / "tone.wav", mp3 = folder / "tone.mp3";
  userdict::test::WriteFile(wav, Wav());
  const std::string command =
      "gst-launch-1.0 -q filesrc location=" + wav.string() +
      " ! wavparse ! audioconvert ! lamemp3enc ! filesink location=" + mp3.string() +
      " >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) return {};
  return ReadAll(mp3);
}

// A working folder with our stores, the user's dictionary and the settings naming it.
class Folder {
 public:
  Folder() {
    std::string pattern = (fs::temp_directory_path() / "qinghe-speak-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temporary folder");
    path_ = pattern;
    fs::current_path(path_);
    fs::create_directory("html");
    const std::vector<IndexRow> headwords = bench::SyntheticHeadwords(2000);
    WriteIndexStore(IndexStoreName, headwords);
    WriteEntryStore(EntryStoreName, bench::SyntheticEntries(headwords));
    std::ofstream("ado.dll") << "ok";

    const std::string mp3 = MakeMp3(path_);
    std::vector<TMdictEntry> resources{{"\\" + std::string(kWord) + "__gb_1.wav", Wav()}};
    if (!mp3.empty()) resources.push_back({"\\" + std::string(kWord) + "__uk_1.mp3", mp3});
    const char* mb = std::getenv("QINGHE_BENCH_MDD_MB");
    const std::size_t bytes = static_cast<std::size_t>((mb ? std::atof(mb) : 100.0) * 1024 * 1024);
    std::mt19937 random(7);
    for (std::size_t i = 0, total = 0; total < bytes; ++i) {
      std::string data(32 * 1024, '\0');
      for (char& c : data) c = static_cast<char>(random());
      total += data.size();
      char name[40];
      std::snprintf(name, sizeof name, "\\snd\\%07zu.mp3", i);
      resources.push_back({name, std::move(data)});
    }
    std::sort(resources.begin(), resources.end(),
              [](const TMdictEntry& a, const TMdictEntry& b) { return a.key < b.key; });
    userdict::test::TMdictLayout layout;
    layout.mdd = true;
    layout.keysPerBlock = 256;
    layout.recordBytesPerBlock = 64 * 1024;
    const std::string mdd = userdict::test::WriteMdict(layout, resources);
    userdict::test::WriteFile(path_ / "user" / "tones.mdd", mdd);

    std::string article = "<b>" + std::string(kWord) + "</b> <a href=\"sound://" + kWord +
                          (mp3.empty() ? "__gb_1.wav" : "__uk_1.mp3") + "\">&#9834;</a>";
    userdict::test::TMdictLayout text;
    userdict::test::WriteFile(path_ / "user" / "tones.mdx",
                              userdict::test::WriteMdict(text, {{kWord, article}}));
    QSettings settings(Settings(), QSettings::IniFormat);
    settings.beginWriteArray(QStringLiteral("UserDictionaries"), 1);
    settings.setArrayIndex(0);
    settings.setValue(QStringLiteral("file"),
                      QString::fromStdString((path_ / "user" / "tones.mdx").string()));
    settings.setValue(QStringLiteral("enabled"), true);
    settings.endArray();
    mp3_ = !mp3.empty();
    std::fprintf(stderr, "speak_recorded: %s, .mdd %.1f MB, recording %s\n", path_.c_str(),
                 static_cast<double>(mdd.size()) / 1e6, mp3_ ? "mp3" : "wav");
  }
  ~Folder() {
    std::error_code ignored;
    fs::current_path(path_.parent_path(), ignored);
    fs::remove_all(path_, ignored);
  }
  QString Settings() const { return QString::fromStdString((path_ / "settings.ini").string()); }
  QString Cache() const { return QString::fromStdString((path_ / "cache").string()); }
  bool Mp3() const { return mp3_; }

 private:
  fs::path path_;
  bool mp3_ = false;
};

// The window with a real player, on the word with the recording.
class Window {
 public:
  Window() {
    services_.dialogs = &dialogs_;
    services_.urls = &urls_;
    services_.clipboard = &clipboard_;
    services_.sounds = &player_;
    services_.seed = [] { return 20240607u; };
    services_.exePath = ui::LocalPathToGbk((fs::current_path() / "qinghe-dict").string());
    services_.settingsFile = folder_.Settings();
    services_.cacheFolder = folder_.Cache();
    window_ = std::make_unique<Tflexora>(services_);
    window_->show();
    QElapsedTimer opening;
    opening.start();
    while (window_->Shelf().Busy() && opening.elapsed() < 120000)
      QApplication::processEvents(QEventLoop::AllEvents, 50);
    window_->Edit1->setText(QString::fromLatin1(kWord));
    QApplication::processEvents();
    player_.Failed = [this](const QString& why) { failure_ = why; };
    if (!window_->RecordingPlayer().Current())
      throw std::runtime_error("the word's recording was not found");
  }
  // One click until the player reports playing; false on a failure or after 5 s.
  bool Click(double& ms) {
    failure_.clear();
    QEventLoop loop;
    bool playing = false;
    const auto started = QObject::connect(&player_, &ui::TQtSoundPlayer::Playing, &loop, [&] {
      playing = true;
      loop.quit();
    });
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    QElapsedTimer clock;
    clock.start();
    window_->ToolButton1->click();
    if (!playing && failure_.isEmpty()) loop.exec();
    ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    QObject::disconnect(started);
    return playing;
  }
  QString Failure() const {
    return failure_.isEmpty() ? QStringLiteral("no report within 5 s") : failure_;
  }

 private:
  Folder folder_;
  ui::TQtSoundPlayer player_;
  testsupport::FakeDialogs dialogs_;
  testsupport::FakeUrlOpener urls_;
  testsupport::FakeClipboard clipboard_;
  TServices services_;
  std::unique_ptr<Tflexora> window_;
  QString failure_;
};

std::unique_ptr<Window> shared;  // made and ended by main, inside the application's life

Window& Shared() { return *shared; }

void Click(benchmark::State& state) {
  Window& w = Shared();
  for (auto _ : state) {
    double ms = 0;
    if (!w.Click(ms)) {
      state.SkipWithError(w.Failure().toStdString().c_str());
      return;
    }
    state.SetIterationTime(ms / 1000.0);
    // Heard for a moment before the next click cuts it off, as a user would.
    state.PauseTiming();
    QElapsedTimer pause;
    pause.start();
    while (pause.elapsed() < 150) QApplication::processEvents(QEventLoop::AllEvents, 20);
    state.ResumeTiming();
  }
}

}  // namespace

BENCHMARK(Click)
    ->Name("speak-recorded-first")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(1);
BENCHMARK(Click)
    ->Name("speak-recorded")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(40)
    ->ComputeStatistics("p50", bench::P50)
    ->ComputeStatistics("p95", bench::P95)
    ->ReportAggregatesOnly(true);

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  try {
    shared = std::make_unique<Window>();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "speak_recorded: %s\n", error.what());
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  shared.reset();
  return 0;
}
