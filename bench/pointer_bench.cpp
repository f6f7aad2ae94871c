// The look-up at the pointer, on a real X display (xvfb-run): accuracy on pictures of text this
// benchmark draws (three families, sizes 11 to 16 px, dark on light and light on dark, and
// Chinese), and the window's look-ups from the call until the popup has painted its entry:
// point-ocr-first (the model loaded), point-ocr (warm), point-text (the accessibility path,
// with --text-at=X,Y where a window with accessible text is), and the memory the model adds.
// usage: pointer_bench --dict=FOLDER [--rounds=N] [--text-at=X,Y] [--no-accuracy]

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <cstdio>
#include <map>
#include <string>

#include "app/PointerLookup.h"
#include "app/SelectionPopup.h"
#include "bench/Percentiles.h"
#include "bench/ProcessMemory.h"
#include "bench/Session.h"
#include "bench/Wait.h"
#include "desktop/ScreenStrip.h"
#include "pointer/Recogniser.h"
#include "tests/support/TextPicture.h"

namespace {

const QStringList kEnglish = {
    QStringLiteral("Learners often read pictures, scanned pages and slides in"),
    QStringLiteral("meetings; the dictionary shows each word's entry (quickly)"),
    QStringLiteral("below the line: \"Children learned the language of computers,"),
    QStringLiteral("wrote careful notes and asked their teacher about history.\""),
};
const QStringList kChinese = {
    QStringLiteral("我们在银行工作，学生去图书馆看书。"),
    QStringLiteral("中国的词典今天很好，明天可能下雨。"),
    QStringLiteral("老师和同学一起学习英语和数学。"),
};

std::string Arg(int argc, char** argv, const std::string& name) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind(name + "=", 0) == 0) return arg.substr(name.size() + 1);
    if (arg == name) return "1";
  }
  return {};
}

QString Pointed(pointer::TRecogniser& recogniser, const QImage& page, QPoint at,
                const pointer::THeadwordExists& exists) {
  const QRect strip = ui::StripAround(at) & page.rect();
  const auto words = pointer::ReadAround(recogniser, page.copy(strip), at - strip.topLeft());
  const auto chosen = pointer::ChooseWord(words, at - strip.topLeft(), exists);
  return chosen ? chosen->word : QString();
}

// Per material: the words pointed at that gave the word meant (ignoring case).
void Accuracy(const pointer::THeadwordExists& exists) {
  pointer::TRecogniser recogniser;
  std::map<std::string, std::pair<int, int>> families;
  int allRight = 0;
  int all = 0;
  std::printf("# accuracy per material: right/tried\n");
  const bool chineseOnly = qEnvironmentVariableIsSet("QINGHE_BENCH_CHINESE_ONLY");
  for (const char* family : {"DejaVu Serif", "DejaVu Sans", "DejaVu Sans Mono"}) {
    if (chineseOnly) break;
    for (const int pixels : {11, 12, 13, 14, 15, 16}) {
      for (const bool dark : {false, true}) {
        const auto drawn = testpicture::DrawLines(
            kEnglish, testpicture::PixelFont(family, pixels), dark ? Qt::white : Qt::black,
            dark ? QColor(34, 34, 34) : QColor(252, 252, 248));
        int right = 0;
        int tried = 0;
        QStringList missed;
        for (const auto& word : drawn.words) {
          const QString meant = pointer::CleanWord(word.text);
          if (meant.isEmpty()) continue;
          ++tried;
          const QString got = Pointed(recogniser, drawn.image, word.box.center(), nullptr);
          if (got.compare(meant, Qt::CaseInsensitive) == 0) {
            ++right;
          } else {
            missed << meant + "->" + got;
          }
        }
        std::printf("# %-16s %2d px %-14s %3d/%3d %s\n", family, pixels,
                    dark ? "light-on-dark" : "dark-on-light", right, tried,
                    missed.join(' ').toUtf8().constData());
        families[family].first += right;
        families[family].second += tried;
        allRight += right;
        all += tried;
      }
    }
  }
  for (const auto& [family, counts] : families) {
    std::printf("%-21s %7.1f %7.1f %d\n", ("accuracy-" + family).c_str(),
                100.0 * counts.first / counts.second, 100.0 * counts.first / counts.second,
                counts.second);
  }
  if (all > 0) {
    std::printf("%-21s %7.1f %7.1f %d\n", "accuracy-english", 100.0 * allRight / all,
                100.0 * allRight / all, all);
  }
  int right = 0;
  int tried = 0;
  for (const int pixels : {13, 14, 16}) {
    for (const bool dark : {false, true}) {
      const auto drawn = testpicture::DrawLines(
          kChinese, testpicture::PixelFont(QStringLiteral("WenQuanYi Micro Hei"), pixels),
          dark ? Qt::white : Qt::black, dark ? QColor(34, 34, 34) : QColor(252, 252, 248));
      int materialRight = 0;
      int materialTried = 0;
      QStringList missed;
      std::map<int, qsizetype> next;  // each line's characters drawn so far
      for (const auto& word : drawn.words) {
        const qsizetype index = next[word.line]++;
        if (pointer::CleanWord(word.text).isEmpty()) continue;
        const QString line = kChinese[word.line];
        const pointer::TSpan cover = pointer::ChineseCover(line, index, exists);
        ++materialTried;
        const QString meant = line.mid(cover.start, cover.length);
        const QString got = Pointed(recogniser, drawn.image, word.box.center(), exists);
        if (got == meant) {
          ++materialRight;
        } else {
          missed << word.text + ":" + meant + "->" + got;
        }
      }
      std::printf("# %-16s %2d px %-14s %3d/%3d %s\n", "WenQuanYi", pixels,
                  dark ? "light-on-dark" : "dark-on-light", materialRight, materialTried,
                  missed.join(' ').toUtf8().constData());
      right += materialRight;
      tried += materialTried;
    }
  }
  std::printf("%-21s %7.1f %7.1f %d\n", "accuracy-chinese", 100.0 * right / tried,
              100.0 * right / tried, tried);
}

// One look-up at the pointer until the popup has painted what it found (not its waiting).
double TimedLookUp(Tflexora& window, bench::PaintCounter& paints) {
  QElapsedTimer clock;
  clock.start();
  app::TSelectionPopup* popup = window.Popup();
  const int before = paints.paints;
  window.LookUpAtPointer();
  const bool done = bench::Wait(
      [&] {
        // The popup is made with the first answer.
        if (popup == nullptr && window.Popup() != nullptr) {
          popup = window.Popup();
          popup->View->viewport()->installEventFilter(&paints);
        }
        return popup != nullptr && popup->isVisible() && paints.paints > before &&
               popup->View->toPlainText() != QStringLiteral("正在识别…");
      },
      5000);
  if (!done) throw std::runtime_error("no popup within 5 s");
  return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

void Line(const char* name, const std::vector<double>& ms) {
  std::printf("%-21s %7.1f %7.1f %zu\n", name, bench::Percentile(ms, 0.5),
              bench::Percentile(ms, 0.95), ms.size());
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  const std::string dict = Arg(argc, argv, "--dict");
  const int rounds =
      Arg(argc, argv, "--rounds").empty() ? 3 : std::stoi(Arg(argc, argv, "--rounds"));
  const std::string textAt = Arg(argc, argv, "--text-at");
  try {
    bench::Session session(dict, std::filesystem::path(dict) / "html" / "encd.css");
    Tflexora& window = session.Window();
    window.move(600, 400);
    std::printf("case                  p50_ms  p95_ms n\n");

    // A page of text on the screen, where the pointer is put on each word in turn.
    const auto drawn =
        testpicture::DrawLines(kEnglish, testpicture::PixelFont(QStringLiteral("DejaVu Serif"), 14),
                               Qt::black, QColor(252, 252, 248));
    QLabel page;
    page.setWindowFlags(Qt::FramelessWindowHint);
    page.setPixmap(QPixmap::fromImage(drawn.image));
    page.move(0, 0);
    page.show();
    bench::Wait([&] { return page.isVisible(); }, 1000);
    bench::Wait([] { return false; }, 300);

    const double before = bench::RssMb(QString::number(QCoreApplication::applicationPid()));
    bench::PaintCounter paints;
    std::vector<QPoint> points;
    for (const auto& word : drawn.words) points.push_back(word.box.center());
    QCursor::setPos(points[1]);
    bench::Wait([] { return false; }, 50);
    Line("point-ocr-first", {TimedLookUp(window, paints)});
    std::vector<double> warm;
    for (int round = 0; round < rounds; ++round) {
      for (std::size_t i = 2; i < points.size(); ++i) {
        QCursor::setPos(points[i]);
        bench::Wait([] { return false; }, 20);
        warm.push_back(TimedLookUp(window, paints));
      }
    }
    Line("point-ocr", warm);
    const double after = bench::RssMb(QString::number(QCoreApplication::applicationPid()));
    std::printf(
        "# the window's resident memory: %.1f MB before the first look-up, %.1f MB with the "
        "model warm\n",
        before, after);
    std::printf("%-21s %7.1f %7.1f 1\n", "point-ocr-rss-mb", after - before, after - before);
    // A page of Chinese: the English reading is unsure there, and the Chinese model comes in.
    const auto chinese = testpicture::DrawLines(
        kChinese, testpicture::PixelFont(QStringLiteral("WenQuanYi Micro Hei"), 16), Qt::black,
        QColor(252, 252, 248));
    page.setPixmap(QPixmap::fromImage(chinese.image));
    page.adjustSize();
    QCursor::setPos(chinese.words[3].box.center());
    bench::Wait([] { return false; }, 50);
    Line("point-ocr-chinese-first", {TimedLookUp(window, paints)});
    // The Chinese model read better: it stays, the English one has gone.
    const double chineseRss = bench::RssMb(QString::number(QCoreApplication::applicationPid()));
    std::printf("%-21s %7.1f %7.1f 1\n", "point-ocr-chinese-rss-mb", chineseRss - before,
                chineseRss - before);

    if (!textAt.empty()) {
      const QPoint at(std::stoi(textAt), std::stoi(textAt.substr(textAt.find(',') + 1)));
      std::vector<double> text;
      for (int i = 0; i < rounds * 20; ++i) {
        // Two words of the window in turn, so that each look-up shows another entry.
        QCursor::setPos(at + QPoint(i % 2 == 0 ? 0 : 90, 0));
        bench::Wait([] { return false; }, 20);
        text.push_back(TimedLookUp(window, paints));
      }
      Line("point-text", text);
    }
    // Last: its engines would be counted in the window's memory above.
    if (Arg(argc, argv, "--no-accuracy").empty()) Accuracy(app::HeadwordExists());
  } catch (const std::exception& error) {
    std::fprintf(stderr, "pointer_bench: %s\n", error.what());
    return 1;
  }
  return 0;
}
