// The look-up at the pointer, on a real X display (xvfb-run): accuracy on pictures of text this
// benchmark draws (three families, sizes 11 to 16 px, dark on light and light on dark, and
// Chinese) and on a real terminal (xterm, its words found from the character cells), and the
// window's look-ups from the call until the popup has painted its entry:
// point-ocr-first (the model loaded), point-ocr (warm), point-text (the accessibility path,
// with --text-at=X,Y where a window with accessible text is), and the memory the model adds.
// usage: pointer_bench --dict=FOLDER [--rounds=N] [--text-at=X,Y] [--no-accuracy]
//        [--terminal-only]

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QLabel>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <cstdio>
#include <map>
#include <string>

#include "app/PointerLookup.h"
#include "app/SelectionPopup.h"
#include "app/UserMemory.h"
#include "bench/Percentiles.h"
#include "bench/ProcessMemory.h"
#include "bench/Session.h"
#include "bench/Wait.h"
#include "desktop/ScreenStrip.h"
#include "entry/Card.h"
#include "pointer/Recogniser.h"
#include "tests/support/TextPicture.h"
#include "ui/Gbk.h"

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

// Ordinary prose shown on the terminal after kEnglish, for more words a setting.
const QStringList kTerminalProse = {
    QStringLiteral("The train left the station at noon, and most passengers fell asleep"),
    QStringLiteral("before it reached the mountains. Nobody noticed the old man who kept"),
    QStringLiteral("writing in a small notebook, looking up now and then at the window."),
    QStringLiteral("When we arrived, he handed me the pages and said they were mine."),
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

// The lemma of a headword as the entry names it (empty: none), the word as written or in
// lower case.
QString LemmaOfWord(const QString& word) {
  for (const QString& form : {word, word.toLower()}) {
    if (const auto id = app::IdOfWord(ui::ToGbk(form))) {
      if (const auto text = app::EntryTextById(*id)) return entry::LemmaOf(*text);
    }
  }
  return {};
}

QString Run(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  if (!process.waitForFinished(10000) || process.exitCode() != 0) {
    throw std::runtime_error(program.toStdString() +
                             " failed: " + process.readAllStandardError().toStdString());
  }
  return QString::fromUtf8(process.readAllStandardOutput());
}

// An xterm at the screen's top left showing lines, its window found by its resource name; the
// character cell from its window's size, as a terminal lays its text out.
struct TTerminal {
  QRect window;
  QSize cell;
  static constexpr int kBorder = 2;  // xterm's inner border, given on its command line
  static constexpr int kColumns = 80;
  static constexpr int kRows = 12;
};

TTerminal ShowTerminal(QProcess& xterm, int points, bool dark, const QStringList& lines) {
  const QString name = QStringLiteral("qinghe-bench-term");
  QStringList arguments = {
      QStringLiteral("-name"),
      name,
      QStringLiteral("-geometry"),
      QStringLiteral("%1x%2+0+0").arg(TTerminal::kColumns).arg(TTerminal::kRows),
      QStringLiteral("-b"),
      QString::number(TTerminal::kBorder),
      QStringLiteral("-bw"),
      QStringLiteral("0"),
      QStringLiteral("+sb"),
      QStringLiteral("-fa"),
      QStringLiteral("DejaVu Sans Mono"),
      QStringLiteral("-fs"),
      QString::number(points),
      QStringLiteral("-fg"),
      dark ? QStringLiteral("#d0d0d0") : QStringLiteral("#000000"),
      QStringLiteral("-bg"),
      dark ? QStringLiteral("#1e1e1e") : QStringLiteral("#ffffff"),
      QStringLiteral("-e"),
      QStringLiteral("sh"),
      QStringLiteral("-c"),
      QStringLiteral("printf '%s\\n' \"$@\"; exec sleep 600"),
      QStringLiteral("sh")};
  arguments << lines;
  xterm.start(QStringLiteral("xterm"), arguments);
  if (!xterm.waitForStarted(5000)) throw std::runtime_error("xterm did not start");
  QString found;
  bench::Wait(
      [&] {
        QProcess search;
        search.start(QStringLiteral("xdotool"),
                     {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                      QStringLiteral("--classname"), name});
        search.waitForFinished(5000);
        found = QString::fromUtf8(search.readAllStandardOutput()).split('\n').first().trimmed();
        return !found.isEmpty();
      },
      10000);
  if (found.isEmpty()) throw std::runtime_error("no xterm window within 10 s");
  bench::Wait([] { return false; }, 700);  // its text drawn
  std::map<QString, int> geometry;
  for (const QString& line : Run(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"),
                                                             QStringLiteral("--shell"), found})
                                 .split('\n')) {
    const auto equals = line.indexOf('=');
    if (equals > 0) geometry[line.left(equals)] = line.mid(equals + 1).toInt();
  }
  TTerminal terminal;
  terminal.window = QRect(geometry["X"], geometry["Y"], geometry["WIDTH"], geometry["HEIGHT"]);
  terminal.cell = QSize((terminal.window.width() - 2 * TTerminal::kBorder) / TTerminal::kColumns,
                        (terminal.window.height() - 2 * TTerminal::kBorder) / TTerminal::kRows);
  return terminal;
}

// Each word of running text in an xterm (DejaVu Sans Mono at two sizes, dark on light and
// light on dark), pointed at in the centre of its cells: the strip grabbed from the X server
// and read as the program does; right when it gives the word or its lemma (ignoring case).
void TerminalAccuracy(const pointer::THeadwordExists& exists) {
  if (QStandardPaths::findExecutable(QStringLiteral("xterm")).isEmpty() ||
      QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) {
    std::printf("# no xterm or xdotool: no terminal accuracy\n");
    return;
  }
  const QStringList lines = kEnglish + kTerminalProse;
  pointer::TRecogniser recogniser;
  ui::TX11Screen screen;
  int allRight = 0;
  int all = 0;
  std::printf("# accuracy on a terminal: right/tried\n");
  for (const int points : {9, 11, 14}) {
    for (const bool dark : {false, true}) {
      QProcess xterm;
      const TTerminal terminal = ShowTerminal(xterm, points, dark, lines);
      int right = 0;
      int tried = 0;
      QStringList missed;
      for (qsizetype row = 0; row < lines.size(); ++row) {
        const QString& line = lines[row];
        qsizetype column = 0;
        for (const QString& token : line.split(' ')) {
          const qsizetype start = column;
          column += token.size() + 1;
          const QString meant = pointer::CleanWord(token);
          if (meant.isEmpty()) continue;
          ++tried;
          const QPoint at(
              terminal.window.x() + TTerminal::kBorder +
                  static_cast<int>((start + token.size() / 2.0) * terminal.cell.width()),
              terminal.window.y() + TTerminal::kBorder +
                  static_cast<int>((row + 0.5) * terminal.cell.height()));
          const ui::TStrip strip = screen.Grab(ui::StripAround(at));
          QString got;
          if (!strip.image.isNull()) {
            const auto words = pointer::ReadAround(recogniser, strip.image, at - strip.origin);
            const auto chosen = pointer::ChooseWord(words, at - strip.origin, exists);
            if (chosen) got = chosen->word;
          }
          if (got.compare(meant, Qt::CaseInsensitive) == 0 ||
              (!got.isEmpty() && got.compare(LemmaOfWord(meant), Qt::CaseInsensitive) == 0)) {
            ++right;
          } else {
            missed << meant + "->" + got;
          }
        }
      }
      xterm.kill();
      xterm.waitForFinished(5000);
      const std::string colours = dark ? "light-on-dark" : "dark-on-light";
      std::printf("# xterm DejaVu Sans Mono %d pt (cell %dx%d px) %-14s %3d/%3d %s\n", points,
                  terminal.cell.width(), terminal.cell.height(), colours.c_str(), right, tried,
                  missed.join(' ').toUtf8().constData());
      const std::string name =
          "point-ocr-terminal-accuracy-" + std::to_string(points) + "pt-" + colours;
      std::printf("%-21s %7.1f %7.1f %d\n", name.c_str(), 100.0 * right / tried,
                  100.0 * right / tried, tried);
      allRight += right;
      all += tried;
    }
  }
  std::printf("%-21s %7.1f %7.1f %d\n", "point-ocr-terminal-accuracy", 100.0 * allRight / all,
              100.0 * allRight / all, all);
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
    if (!Arg(argc, argv, "--terminal-only").empty()) {
      window.hide();
      TerminalAccuracy(app::HeadwordExists());
      return 0;
    }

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
    if (Arg(argc, argv, "--no-accuracy").empty()) {
      Accuracy(app::HeadwordExists());
      // Nothing of ours over the terminal.
      page.hide();
      if (window.Popup() != nullptr) window.Popup()->hide();
      window.hide();
      TerminalAccuracy(app::HeadwordExists());
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "pointer_bench: %s\n", error.what());
    return 1;
  }
  return 0;
}
