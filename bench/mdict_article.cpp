// The MDict article frame: how long a warm engine takes from SetPages to the article drawn,
// and what the engine costs in memory. Prints lines in lookup_table's form (case, p50_ms,
// p95_ms, n) and the memory in MB.
//
// "Drawn" is the frame's title turning to "shown N" (every dictionary's iframe loaded with its
// pictures and style sheet, all served by the resource loader, its height in, and a frame of
// the engine's drawn after that) followed by a paint of the view. Wall clock: the engine works in
// processes of its own. The figures mean most on a display that draws (Xvfb: run-benchmarks.sh uses
// xvfb-run); offscreen has no OpenGL for the view.
//
// Memory: resident set (VmRSS) of this process before the engine, with the engine loaded and
// a view made, and with an article shown; and the proportional set (Pss) of this process with
// the engine's own processes, which share much of their memory.
//
// mdict-article-cpu is the CPU time all those processes spent on it, steadier than the wall
// clock on a busy machine.
//
// Run: build/bench/mdict_article [--rounds=N]

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/Percentiles.h"
#include "bench/ProcessMemory.h"
#include "bench/Wait.h"
#include "ui/ArticleView.h"

namespace {

double SelfRssMb() { return bench::RssMb(bench::SelfPid()); }

double TreePssMb() {
  double mb = 0;
  for (const QString& pid : bench::ProcessTree()) mb += bench::PssMb(pid);
  return mb;
}

using bench::CpuNs;
using bench::ProcessTree;
using bench::Wait;

QByteArray Png(int w, int h, QColor colour) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(colour);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// A learner's dictionary article of the usual size: senses with bilingual examples, hidden
// toggles, ::before content, a picture and a sound link.
QString Article(int variant) {
  QString html = QStringLiteral(
                     "<div class=entry><h2 class=hw>word%1</h2><span class=pron>/wɜːd/</span>"
                     "<a href=\"sound://us/word.spx\"><img src=\"img/spk.png\"></a>"
                     "<img class=pic src=\"img/pic%2.png\">")
                     .arg(variant)
                     .arg(variant % 2);
  for (int i = 0; i < 12; ++i) {
    html += QStringLiteral(
                "<div class=sense><span class=num>%1</span><span class=def>a unit of language "
                "that carries meaning, sense %1</span><span class=zh>单词；词（第 %1 义）</span>"
                "<div class=ex><span class=en>She looked the word up in her dictionary.</span>"
                "<span class=cn>她在词典里查了这个词。</span></div>"
                "<span class=toggle onclick=\"this.nextSibling.style.display='block'\">更多</span>"
                "<div class=more style=display:none>Collocations: <a href=\"entry://say\">say</a>"
                ", <a href=\"entry://mean\">mean</a></div></div>")
                .arg(i + 1);
  }
  return html + QStringLiteral("</div>");
}

const QString kSheet = QStringLiteral(
    ".entry{font-family:serif}.hw{color:#036;display:inline}.sense{display:block;margin:4px 0}"
    ".num::before{content:'◆ ';color:#c60}.zh{display:block;color:#444}.ex{margin-left:1em}"
    ".ex .en{display:block;font-style:italic}.toggle{color:blue;cursor:pointer}"
    ".pic{float:right;width:120px}");

// Counts paints of the view and everything in it.
class TPaints : public QObject {
 public:
  int count = 0;
  void Watch(QWidget* root) {
    root->installEventFilter(this);
    for (QWidget* w : root->findChildren<QWidget*>()) w->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint || event->type() == QEvent::UpdateRequest) ++count;
    return false;
  }
};

}  // namespace

int main(int argc, char** argv) {
  int rounds = 60;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--rounds=", 9) == 0) rounds = std::max(2, std::atoi(argv[i] + 9));
  }
  int qtArgc = 1;
  QApplication application(qtArgc, argv);
  ui::KeepEngineOffOpenGL();  // as the program does
  QWidget window;
  window.resize(800, 700);
  window.show();
  QTest::qWait(200);
  const double rssBefore = SelfRssMb();
  const double pssBefore = TreePssMb();

  const QByteArray speaker = Png(16, 16, Qt::darkGray);
  const QByteArray pictures[2] = {Png(240, 180, Qt::darkGreen), Png(240, 180, Qt::darkBlue)};
  std::unique_ptr<ui::TArticleView> view;
  try {
    view = ui::LoadArticleView(
        &window,
        [&](int, const QString& name) -> std::optional<QByteArray> {
          if (name == QLatin1String("img/spk.png")) return speaker;
          if (name == QLatin1String("img/pic0.png")) return pictures[0];
          if (name == QLatin1String("img/pic1.png")) return pictures[1];
          return std::nullopt;
        },
        [](int, const QUrl&) {});
  } catch (const std::exception& e) {
    std::fprintf(stderr, "mdict_article: %s\n", e.what());
    return 1;
  }
  view->Widget()->setGeometry(0, 0, 800, 700);
  view->Widget()->show();
  QTest::qWait(200);
  const double rssEngine = SelfRssMb();
  const double pssEngine = TreePssMb();

  // The view's signal by name: this program, like the one it measures, does not link the
  // engine.
  QObject* engineView = nullptr;
  for (QObject* o : view->Widget()->findChildren<QObject*>()) {
    if (o->inherits("QWebEngineView")) engineView = o;
  }
  if (!engineView) {
    std::fprintf(stderr, "mdict_article: no QWebEngineView in the frame\n");
    return 1;
  }
  QSignalSpy titles(engineView, SIGNAL(titleChanged(QString)));
  TPaints paints;

  // One article shown until loaded and drawn; false when it never was.
  std::vector<QString> tree;
  auto show = [&](int variant, double* ms, double* cpuMs) {
    paints.Watch(view->Widget());
    titles.clear();
    const double cpuStart = CpuNs(tree);
    const int paintsAtStart = paints.count;
    QElapsedTimer timer;
    timer.start();
    view->SetPages({{0, QStringLiteral("Learner's Dictionary"), Article(variant), kSheet},
                    {1, QStringLiteral("Collins"), Article(variant + 1), kSheet}});
    auto shown = [&] {
      return std::any_of(titles.begin(), titles.end(), [](const QList<QVariant>& args) {
        return args.value(0).toString().startsWith(QLatin1String("shown "));
      });
    };
    if (!Wait(shown, 10000)) {
      std::fprintf(stderr, "mdict_article: never shown\n");
      return false;
    }
    // The engine makes its drawing widget with the first document: watched from here on too.
    paints.Watch(view->Widget());
    // Done at the first paint after "shown"; when the engine's last picture came before it, at
    // "shown" (after a paint since SetPages), which a short quiet spell outside the figure
    // tells.
    const double shownMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    const double shownCpu = CpuNs(tree);
    const int before = paints.count;
    const auto painted = [&] { return paints.count != before; };
    if (!Wait(painted, 200) && paints.count > paintsAtStart) {
      *ms = shownMs;
      *cpuMs = (shownCpu - cpuStart) / 1e6;
      return true;
    }
    if (!Wait(painted, 10000)) {
      std::fprintf(stderr, "mdict_article: shown, never drawn\n");
      return false;
    }
    *ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    *cpuMs = (CpuNs(tree) - cpuStart) / 1e6;
    return true;
  };

  double ms = 0;
  double cpuMs = 0;
  // Warm: the engine's processes started and the first documents through.
  for (int i = 0; i < 5; ++i) {
    if (!show(i, &ms, &cpuMs)) {
      std::fprintf(stderr, "mdict_article: the article was not drawn within 10 s\n");
      return 1;
    }
  }
  tree = ProcessTree();
  std::vector<double> times;
  std::vector<double> cpuTimes;
  for (int i = 0; i < rounds; ++i) {
    if (!show(i, &ms, &cpuMs)) {
      std::fprintf(stderr, "mdict_article: the article was not drawn within 10 s\n");
      return 1;
    }
    times.push_back(ms);
    cpuTimes.push_back(cpuMs);
  }
  QTest::qWait(300);
  const double rssArticle = SelfRssMb();
  const double pssArticle = TreePssMb();

  std::printf("# clock: wall; platform: %s\n", qPrintable(QGuiApplication::platformName()));
  std::printf("%-21s %7s %7s %5s\n", "case", "p50_ms", "p95_ms", "n");
  std::printf("%-21s %7.2f %7.2f %5zu\n", "mdict-article", bench::Percentile(times, 0.5),
              bench::Percentile(times, 0.95), times.size());
  std::printf("%-21s %7.2f %7.2f %5zu\n", "mdict-article-cpu", bench::Percentile(cpuTimes, 0.5),
              bench::Percentile(cpuTimes, 0.95), cpuTimes.size());
  QStringList kinds;
  for (std::size_t i = 1; i < tree.size(); ++i) kinds << bench::ProcessKind(tree[i]);
  std::printf("# mdict-article-cpu: CPU time of this process and the engine's %zu (%s)\n",
              tree.size() - 1, qPrintable(kinds.join(QStringLiteral(", "))));
  std::printf("%-21s %7.1f %7.1f %7.1f\n", "rss-mb before/engine/article", rssBefore, rssEngine,
              rssArticle);
  std::printf("%-21s %7.1f %7.1f %7.1f\n", "pss-mb with engine processes", pssBefore, pssEngine,
              pssArticle);
  return 0;
}
