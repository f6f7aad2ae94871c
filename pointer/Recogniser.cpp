#include "pointer/Recogniser.h"

#include <dlfcn.h>
#include <malloc.h>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <QDir>
#include <QFileInfo>
#include <QTransform>
#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <numeric>

namespace pointer {

namespace {

// Tesseract reads best with letters about this tall (ascender to descender), in pixels.
constexpr int kGoodInkHeight = 36;
constexpr double kMostScale = 4;
// A whole picture is not blown up past this many pixels: the time grows with them.
constexpr double kMostScaledPixels = 12e6;
constexpr int kMargin = 12;
// Around the pointer, the columns that tell the ground and the size of the letters.
constexpr int kFocusHalfWidth = 80;
// Words the engine is less sure of than this are noise: the ground's texture, a cut letter.
constexpr float kLeastConfidence = 20;
// Below this the Latin reading of what is pointed at may well be Chinese read wrong; a line of
// Chinese read as Latin has a word or two the engine is sure of, never the whole line.
constexpr float kSureLatin = 55;
constexpr float kSureLatinLine = 70;

QString ModelFile(const QString& folder, TScript script) {
  return QDir(folder).filePath(script == TScript::Chinese ? QStringLiteral("chi_sim.traineddata")
                                                          : QStringLiteral("eng.traineddata"));
}

const char* Language(TScript script) { return script == TScript::Chinese ? "chi_sim" : "eng"; }

const char* Package(TScript script) {
  return script == TScript::Chinese ? "tesseract-ocr-chi-sim" : "tesseract-ocr-eng";
}

float MeanConfidence(const std::vector<TWord>& words) {
  if (words.empty()) return 0;
  const float sum =
      std::accumulate(words.begin(), words.end(), 0.0F,
                      [](float total, const TWord& word) { return total + word.confidence; });
  return sum / static_cast<float>(words.size());
}

// Tesseract's OpenMP threads wait for work by spinning: on a small machine shared with other
// work they take the processor from each other and from everything else, and a strip is read
// several times slower than on the calling thread alone. No parallel region started from this
// thread gets more. The runtime is the one Tesseract brought in, found as it is loaded.
void KeepToThisThread() {
  using TSetLevels = void (*)(int);
  if (auto set = reinterpret_cast<TSetLevels>(dlsym(RTLD_DEFAULT, "omp_set_max_active_levels"))) {
    set(0);
  }
}

}  // namespace

struct TRecogniser::TEngine {
  tesseract::TessBaseAPI api;
};

int InkHeight(const QImage& grey) {
  if (grey.isNull()) return 0;
  int low = 255;
  int high = 0;
  for (int y = 0; y < grey.height(); ++y) {
    const uchar* row = grey.constScanLine(y);
    for (int x = 0; x < grey.width(); ++x) {
      low = std::min<int>(low, row[x]);
      high = std::max<int>(high, row[x]);
    }
  }
  const int threshold = (low + high) / 2;
  std::vector<int> runs;
  int run = 0;
  for (int y = 0; y <= grey.height(); ++y) {
    bool ink = false;
    if (y < grey.height()) {
      const uchar* row = grey.constScanLine(y);
      ink = std::any_of(row, row + grey.width(), [&](uchar value) { return value < threshold; });
    }
    if (ink) {
      ++run;
    } else if (run > 0) {
      runs.push_back(run);
      run = 0;
    }
  }
  if (runs.empty()) return 0;
  std::nth_element(runs.begin(), runs.begin() + static_cast<std::ptrdiff_t>(runs.size() / 2),
                   runs.end());
  return runs[runs.size() / 2];
}

namespace {

// Columns without a pixel of the ground are no text but a panel, an edge or a picture beside
// the page: the engine, given a short strip, takes such a block for a line of its own or for
// a letter and reads the words beside it far worse. They become ground.
void CoverPanels(QImage& grey, int ground, int tolerance) {
  for (int x = 0; x < grey.width(); ++x) {
    bool text = false;
    for (int y = 0; y < grey.height() && !text; ++y) {
      text = std::abs(grey.constScanLine(y)[x] - ground) <= tolerance;
    }
    if (text) continue;
    for (int y = 0; y < grey.height(); ++y) grey.scanLine(y)[x] = static_cast<uchar>(ground);
  }
}

}  // namespace

TPrepared Prepare(const QImage& picture, QPoint focus) {
  TPrepared prepared;
  QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
  if (grey.isNull()) {
    prepared.blank = true;
    return prepared;
  }
  // What is around the pointer decides: a strip may hold other windows and the desktop beside
  // the page read, with grounds of their own.
  QRect local = grey.rect();
  if (grey.rect().contains(focus)) {
    local = QRect(focus.x() - kFocusHalfWidth, 0, 2 * kFocusHalfWidth, grey.height()) & grey.rect();
  }
  std::vector<int> counts(256, 0);
  for (int y = local.top(); y <= local.bottom(); ++y) {
    const uchar* row = grey.constScanLine(y);
    for (int x = local.left(); x <= local.right(); ++x) ++counts[row[x]];
  }
  const int total = local.width() * local.height();
  int low = 0;
  while (counts[static_cast<std::size_t>(low)] == 0) ++low;
  int high = 255;
  while (counts[static_cast<std::size_t>(high)] == 0) --high;
  // Too little contrast for a letter.
  if (high - low < 24) {
    prepared.blank = true;
    return prepared;
  }
  // The ground is what most of the pixels are: light text on a dark ground is turned over.
  int median = 0;
  for (int seen = 0; seen + counts[static_cast<std::size_t>(median)] <= total / 2; ++median) {
    seen += counts[static_cast<std::size_t>(median)];
  }
  int ground = median;
  if (median < 128) {
    grey.invertPixels();
    ground = 255 - median;
  }
  CoverPanels(grey, ground, (high - low) / 4);
  const int ink = InkHeight(grey.copy(local));
  double scale = ink > 0 ? static_cast<double>(kGoodInkHeight) / ink : 2.0;
  scale = std::clamp(scale, 1.0, kMostScale);
  const double pixels = static_cast<double>(grey.width()) * grey.height();
  if (pixels * scale * scale > kMostScaledPixels) {
    scale = std::max(1.0, std::sqrt(kMostScaledPixels / pixels));
  }
  if (scale > 1.05) {
    grey =
        grey.scaled(static_cast<int>(grey.width() * scale), static_cast<int>(grey.height() * scale),
                    Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  } else {
    scale = 1;
  }
  // A margin of ground: letters touching the edge are read far worse.
  QImage framed(grey.width() + 2 * kMargin, grey.height() + 2 * kMargin, QImage::Format_Grayscale8);
  framed.fill(255);
  for (int y = 0; y < grey.height(); ++y) {
    std::copy_n(grey.constScanLine(y), grey.width(), framed.scanLine(y + kMargin) + kMargin);
  }
  prepared.image = std::move(framed);
  prepared.scale = scale;
  prepared.margin = kMargin;
  return prepared;
}

TRecogniser::TRecogniser(QString dataPath) : dataPath_(std::move(dataPath)) {
  if (dataPath_.isEmpty()) dataPath_ = qEnvironmentVariable("TESSDATA_PREFIX");
  if (dataPath_.isEmpty()) dataPath_ = QStringLiteral("/usr/share/tesseract-ocr/5/tessdata");
}

TRecogniser::~TRecogniser() = default;

bool TRecogniser::Has(TScript script) const {
  return QFileInfo(ModelFile(dataPath_, script)).isFile();
}

bool TRecogniser::Holds(TScript script) const { return engines_.contains(script); }

void TRecogniser::Drop(TScript script) {
  if (engines_.erase(script) == 0) return;
  // The engine's many small blocks would otherwise stay with the process.
  malloc_trim(0);
}

TRecogniser::TEngine& TRecogniser::Engine(TScript script) {
  if (auto found = engines_.find(script); found != engines_.end()) return *found->second;
  // Set on the thread that loads the engine, which is the one that reads with it.
  KeepToThisThread();
  if (!Has(script)) {
    throw EOcrUnavailable(std::string("找不到文字识别的数据，请安装软件包 ") + Package(script));
  }
  auto engine = std::make_unique<TEngine>();
  const QByteArray path = QFile::encodeName(dataPath_);
  if (engine->api.Init(path.constData(), Language(script), tesseract::OEM_LSTM_ONLY) != 0) {
    throw EOcrUnavailable(std::string("文字识别的数据读不出来，请重新安装软件包 ") +
                          Package(script));
  }
  // We turn light text dark ourselves; the engine's own try costs a second reading.
  engine->api.SetVariable("tessedit_do_invert", "0");
  engine->api.SetVariable("debug_file", "/dev/null");
  return *engines_.emplace(script, std::move(engine)).first->second;
}

std::vector<TWord> TRecogniser::Recognise(const QImage& picture, TScript script, bool strip,
                                          QPoint focus) {
  TEngine& engine = Engine(script);
  const TPrepared prepared = Prepare(picture, focus);
  if (prepared.blank) return {};
  tesseract::TessBaseAPI& api = engine.api;
  api.SetPageSegMode(strip ? tesseract::PSM_SINGLE_BLOCK : tesseract::PSM_AUTO);
  api.SetImage(prepared.image.constBits(), prepared.image.width(), prepared.image.height(), 1,
               static_cast<int>(prepared.image.bytesPerLine()));
  api.SetSourceResolution(300);
  std::vector<TWord> words;
  if (api.Recognize(nullptr) != 0) {
    api.Clear();
    return words;
  }
  const auto back = [&](int left, int top, int right, int bottom) {
    const auto at = [&](int v) {
      return static_cast<int>(std::lround((v - prepared.margin) / prepared.scale));
    };
    return QRect(QPoint(at(left), at(top)),
                 QPoint(std::max(at(left), at(right) - 1), std::max(at(top), at(bottom) - 1)));
  };
  const std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
  int line = -1;
  bool keep = false;
  if (it) {
    do {
      if (it->Empty(tesseract::RIL_SYMBOL)) continue;
      int left = 0;
      int top = 0;
      int right = 0;
      int bottom = 0;
      if (it->IsAtBeginningOf(tesseract::RIL_TEXTLINE)) ++line;
      if (it->IsAtBeginningOf(tesseract::RIL_WORD)) {
        const std::unique_ptr<char[]> text(it->GetUTF8Text(tesseract::RIL_WORD));
        const float confidence = it->Confidence(tesseract::RIL_WORD);
        keep = text && confidence >= kLeastConfidence;
        if (keep) {
          it->BoundingBox(tesseract::RIL_WORD, &left, &top, &right, &bottom);
          words.push_back({QString::fromUtf8(text.get()),
                           back(left, top, right, bottom),
                           std::max(line, 0),
                           {},
                           confidence});
        }
      }
      if (!keep) continue;
      const std::unique_ptr<char[]> symbol(it->GetUTF8Text(tesseract::RIL_SYMBOL));
      it->BoundingBox(tesseract::RIL_SYMBOL, &left, &top, &right, &bottom);
      const qsizetype points = symbol ? QString::fromUtf8(symbol.get()).toUcs4().size() : 0;
      for (qsizetype i = 0; i < points; ++i) {
        words.back().symbols.push_back(back(left, top, right, bottom));
      }
    } while (it->Next(tesseract::RIL_SYMBOL));
  }
  api.Clear();
  return words;
}

namespace {

// One model loaded at a time, the one that read the last text: the two together hold more
// than a dictionary should (64 MB, the Chinese one 47 of them), and a learner reads one language
// for a while.
std::vector<TWord> Kept(TRecogniser& recogniser, TScript script, std::vector<TWord> words) {
  recogniser.Drop(script == TScript::Latin ? TScript::Chinese : TScript::Latin);
  return words;
}

}  // namespace

std::vector<TWord> ReadAround(TRecogniser& recogniser, const QImage& strip, QPoint at) {
  const auto pointed = [&](const std::vector<TWord>& words) -> const TWord* {
    const std::optional<TChosenWord> chosen = ChooseWord(words, at, nullptr);
    if (!chosen) return nullptr;
    for (const TWord& word : words) {
      if (word.box.intersects(chosen->box) || word.box.contains(chosen->box.center())) return &word;
    }
    return nullptr;
  };
  std::optional<std::vector<TWord>> chinese;
  // The last text read was Chinese: Chinese first, kept where the word pointed at is Han, which
  // English read with the Chinese model never is.
  if (recogniser.Holds(TScript::Chinese) && !recogniser.Holds(TScript::Latin)) {
    chinese = recogniser.Recognise(strip, TScript::Chinese, true, at);
    if (const TWord* han = pointed(*chinese); han != nullptr && HasHan(han->text)) return *chinese;
  }
  std::vector<TWord> latin = recogniser.Recognise(strip, TScript::Latin, true, at);
  const TWord* word = pointed(latin);
  std::vector<TWord> line;
  if (word != nullptr) {
    std::copy_if(latin.begin(), latin.end(), std::back_inserter(line),
                 [&](const TWord& other) { return other.line == word->line; });
  }
  if ((word != nullptr && word->confidence >= kSureLatin &&
       MeanConfidence(line) >= kSureLatinLine) ||
      !recogniser.Has(TScript::Chinese)) {
    return Kept(recogniser, TScript::Latin, std::move(latin));
  }
  if (!chinese) chinese = recogniser.Recognise(strip, TScript::Chinese, true, at);
  const TWord* other = pointed(*chinese);
  if (other != nullptr && (word == nullptr || other->confidence > word->confidence)) {
    return Kept(recogniser, TScript::Chinese, std::move(*chinese));
  }
  return Kept(recogniser, TScript::Latin, std::move(latin));
}

std::vector<TWord> ReadPicture(TRecogniser& recogniser, const QImage& picture) {
  std::vector<TWord> latin = recogniser.Recognise(picture, TScript::Latin, false);
  const float sure = MeanConfidence(latin);
  if (sure >= kSureLatin || !recogniser.Has(TScript::Chinese)) {
    return Kept(recogniser, TScript::Latin, std::move(latin));
  }
  std::vector<TWord> chinese = recogniser.Recognise(picture, TScript::Chinese, false);
  if (MeanConfidence(chinese) > sure) return Kept(recogniser, TScript::Chinese, std::move(chinese));
  return Kept(recogniser, TScript::Latin, std::move(latin));
}

}  // namespace pointer
