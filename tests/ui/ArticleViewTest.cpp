// The browser engine's frame, loaded the way the program loads it: from the library beside
// the executable. The articles report what they saw by following a link of their own.

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QUrlQuery>
#include <QWidget>
#include <memory>

#include "ui/ArticleView.h"

namespace {

bool EngineMapped() {
  QFile maps(QStringLiteral("/proc/self/maps"));
  if (!maps.open(QIODevice::ReadOnly)) throw std::runtime_error("no /proc/self/maps");
  return maps.readAll().contains("libQt6WebEngineCore");
}

QByteArray Png() {
  QImage image(3, 2, QImage::Format_RGB32);
  image.fill(Qt::red);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// Before any view the engine is not in the process; the first view brings it. First in the
// file, so it runs before the other tests load the engine.
TEST(ArticleViewLoad, EngineComesWithTheFirstView) {
  EXPECT_FALSE(EngineMapped());
  QWidget parent;
  auto view = ui::LoadArticleView(&parent, {}, {});
  EXPECT_TRUE(EngineMapped());
}

struct TFollowed {
  int source;
  QUrl link;
};

// Everything an article asks for from outside goes to this port; nothing must arrive.
class TTrap {
 public:
  TTrap() {
    if (!server_.listen(QHostAddress::LocalHost)) throw std::runtime_error("no local port");
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        ++connections_;
        socket->close();
      }
    });
  }
  QString Base() const { return QStringLiteral("http://127.0.0.1:%1/").arg(server_.serverPort()); }
  int Connections() const { return connections_; }

 private:
  QTcpServer server_;
  int connections_ = 0;
};

class ArticleViewTest : public testing::Test {
 protected:
  void SetUp() override {
    window_.resize(600, 500);
    view_ = ui::LoadArticleView(
        &window_,
        [this](int source, const QString& name) -> std::optional<QByteArray> {
          asked_.append(QStringLiteral("%1:%2").arg(source).arg(name));
          if (name == QLatin1String("img/p.png")) return Png();
          if (name == QLatin1String("style/a.css")) return QByteArray(".mark{margin-left:7px}");
          return std::nullopt;
        },
        [this](int source, const QUrl& link) {
          followed_.push_back({source, link});
        });
    view_->Widget()->setGeometry(0, 0, 600, 500);
    window_.show();
  }

  // Waits for a link whose text starts with prefix.
  const TFollowed* WaitFor(const QString& prefix) {
    const TFollowed* found = nullptr;
    (void)QTest::qWaitFor(
        [&] {
          for (const TFollowed& f : followed_) {
            if (f.link.toString().startsWith(prefix)) found = &f;
          }
          return found != nullptr;
        },
        30000);
    return found;
  }

  QWidget window_;
  std::unique_ptr<ui::TArticleView> view_;
  QStringList asked_;
  std::vector<TFollowed> followed_;
};

// What the probe article reports, by following entry://report?...: the picture's width, the
// style sheet's margin, what a fetch to the trap got, the root's filter and the pixel ratio.
QString Probe(const QString& trap) {
  return QStringLiteral(
             "<link rel=stylesheet href=\"style/a.css\">"
             "<link rel=stylesheet href=\"%1s.css\"><script src=\"%1s.js\"></script>"
             "<img id=pic src=\"/img/p.png\"><img src=\"%1i.png\">"
             "<iframe src=\"%1f\"></iframe><iframe src=\"file:///etc/hostname\"></iframe>"
             "<p id=t class=mark>x</p>"
             "<script>"
             "function report(fetched){var a=document.createElement('a');"
             "a.href='entry://report?img='+document.getElementById('pic').naturalWidth+"
             "'&css='+getComputedStyle(document.getElementById('t')).marginLeft+"
             "'&fetch='+fetched+'&filter='+encodeURIComponent("
             "getComputedStyle(document.documentElement).filter)+'&ratio='+devicePixelRatio;"
             "document.body.appendChild(a);a.click();}"
             "addEventListener('load',function(){"
             "try{new WebSocket('%2');}catch(e){}"
             "fetch('%1fetch').then(function(){report('got')},function(){report('refused')});"
             "});</script>")
      .arg(trap, QString(trap).replace(QLatin1String("http:"), QLatin1String("ws:")));
}

TEST_F(ArticleViewTest, ServesOwnResourcesAndRefusesTheNetwork) {
  TTrap trap;
  view_->SetZoom(1.5);
  // The first article tries to leave for the trap as a whole.
  const QString away = QStringLiteral("<p>first</p><script>location.href='%1nav'</script>");
  view_->SetPages({{7, QStringLiteral("First"), away.arg(trap.Base()), {}},
                   {9, QStringLiteral("Second"), Probe(trap.Base()), {}}});
  const TFollowed* report = WaitFor(QStringLiteral("entry:report"));
  ASSERT_NE(report, nullptr) << "the article never reported";
  EXPECT_EQ(report->source, 9);
  const QUrlQuery got(report->link.path().section(QLatin1Char('?'), 1));
  EXPECT_EQ(got.queryItemValue(QStringLiteral("img")), QStringLiteral("3"));
  EXPECT_EQ(got.queryItemValue(QStringLiteral("css")), QStringLiteral("7px"));
  EXPECT_EQ(got.queryItemValue(QStringLiteral("fetch")), QStringLiteral("refused"));
  EXPECT_EQ(got.queryItemValue(QStringLiteral("ratio")), QStringLiteral("1.5"));
  EXPECT_EQ(got.queryItemValue(QStringLiteral("filter")), QStringLiteral("none"));
  EXPECT_TRUE(asked_.contains(QStringLiteral("9:img/p.png"))) << asked_.join(' ').toStdString();
  EXPECT_TRUE(asked_.contains(QStringLiteral("9:style/a.css")));
  // Late arrivals would still be counted.
  QTest::qWait(300);
  EXPECT_EQ(trap.Connections(), 0);
}

TEST_F(ArticleViewTest, DarkTurnsTheArticleOver) {
  TTrap trap;
  view_->SetDark(true);
  view_->SetPages({{4, QStringLiteral("Only"), Probe(trap.Base()), {}}});
  const TFollowed* report = WaitFor(QStringLiteral("entry:report"));
  ASSERT_NE(report, nullptr);
  const QUrlQuery got(report->link.path().section(QLatin1Char('?'), 1));
  EXPECT_TRUE(got.queryItemValue(QStringLiteral("filter")).contains(QStringLiteral("invert")));
}

// The word or name comes whole as the link's path: case, Chinese, spaces and escapes kept.
TEST_F(ArticleViewTest, LinksReachTheHandlerWithTheirDictionary) {
  const std::vector<std::pair<QString, QString>> links = {
      {QStringLiteral("entry://Take%20off"), QStringLiteral("Take off")},
      {QStringLiteral("bword://中文"), QStringLiteral("中文")},
      {QStringLiteral("sound://g/x.spx"), QStringLiteral("g/x.spx")},
      {QStringLiteral("entry://end"), QStringLiteral("end")}};
  QString html = QStringLiteral("<p id=here>a</p>");
  for (std::size_t i = 0; i < links.size(); ++i) {
    html += QStringLiteral("<a id=l%1 href=\"%2\">%1</a>").arg(i).arg(links[i].first);
  }
  // An anchor of the article itself stays in the article.
  html += QStringLiteral(
      "<a id=in href=\"entry://#here\">in</a><script>addEventListener('load',function(){"
      "document.getElementById('in').click();"
      "for(var i=0;i<4;++i)document.getElementById('l'+i).click();})</script>"
      // An article that ends in an unclosed comment takes nothing of ours with it.
      "<!--");
  view_->SetPages({{3, QStringLiteral("A"), QStringLiteral("<p>a</p>"), {}},
                   {5, QStringLiteral("B"), html, {}}});
  ASSERT_NE(WaitFor(QStringLiteral("entry:end")), nullptr);
  ASSERT_EQ(followed_.size(), links.size());
  for (std::size_t i = 0; i < links.size(); ++i) {
    EXPECT_EQ(followed_[i].source, 5);
    EXPECT_EQ(followed_[i].link.scheme(), links[i].first.section(':', 0, 0));
    EXPECT_EQ(followed_[i].link.path(), links[i].second) << links[i].first.toStdString();
  }
}

// A new word in the same view: each dictionary's frame keeps to its own resources, sheet and
// links, whatever the dictionaries before it; then the same after a turn to dark.
TEST_F(ArticleViewTest, NextWordsKeepTheirDictionaries) {
  TTrap trap;
  const QString red = QStringLiteral(".mark{margin-left:20px}");
  const std::vector<std::vector<ui::TArticlePage>> words = {
      {{1, QStringLiteral("A"), Probe(trap.Base()), {}}},
      {{2, QStringLiteral("X"), QStringLiteral("<p class=mark>x</p>"), red},
       {3, QStringLiteral("Y"), Probe(trap.Base()), {}}},
      {{4, QStringLiteral("Z"), Probe(trap.Base()), {}}},
  };
  for (bool dark : {false, true}) {
    view_->SetDark(dark);
    for (const std::vector<ui::TArticlePage>& pages : words) {
      // The engine may serve a dictionary's picture from its memory the second time: the
      // picture was asked of that dictionary once, and img says it is on show.
      followed_.clear();
      view_->SetPages(pages);
      const int source = pages.back().source;
      const TFollowed* report = WaitFor(QStringLiteral("entry:report"));
      ASSERT_NE(report, nullptr) << "no report from " << source;
      EXPECT_EQ(report->source, source);
      const QUrlQuery got(report->link.path().section(QLatin1Char('?'), 1));
      EXPECT_EQ(got.queryItemValue(QStringLiteral("img")), QStringLiteral("3"));
      EXPECT_EQ(got.queryItemValue(QStringLiteral("css")), QStringLiteral("7px"));
      EXPECT_EQ(got.queryItemValue(QStringLiteral("filter")).contains(QStringLiteral("invert")),
                dark);
      EXPECT_TRUE(asked_.contains(QStringLiteral("%1:img/p.png").arg(source)))
          << asked_.join(' ').toStdString();
      EXPECT_EQ(followed_.size(), 1u);
    }
  }
  QTest::qWait(300);
  EXPECT_EQ(trap.Connections(), 0);
}

// The next words of dictionaries whose articles have no scripts (an inline handler is not one):
// each shows with its own sheet and picture and its links reach the handler once, also when
// written over the last word's article; after a link took a frame to a picture of its
// dictionary, the next word still comes.
TEST_F(ArticleViewTest, NextWordsWithoutScripts) {
  const auto article = [](int word, const QString& then) {
    return QStringLiteral(
               "<link rel=stylesheet href=\"style/a.css\"><p id=t class=mark>%1</p>"
               "<a id=go>go</a><a id=away href=\"img/p.png\">picture</a>"
               "<img src=\"img/p.png\" onload=\"window.n=(window.n||0)+1;"
               "var a=document.getElementById('go');a.href='entry://w%1?css='+"
               "getComputedStyle(document.getElementById('t')).marginLeft+'&amp;img='+"
               "this.naturalWidth+'&amp;n='+n;"
               "window.addEventListener('load',function(){a.click();%2})\">")
        .arg(word)
        .arg(then);
  };
  const QString away = QStringLiteral("document.getElementById('away').click();");
  int written = 0;
  for (int word = 1; word <= 6; ++word) {
    followed_.clear();
    view_->SetPages(
        {{2, QStringLiteral("Plain"), QStringLiteral("<p>plain</p>"), {}},
         {6, QStringLiteral("Learner"), article(word, word == 4 ? away : QString()), {}}});
    const TFollowed* report = WaitFor(QStringLiteral("entry:w%1").arg(word));
    ASSERT_NE(report, nullptr) << "word " << word << " never shown";
    EXPECT_EQ(report->source, 6);
    const QUrlQuery got(report->link.path().section(QLatin1Char('?'), 1));
    EXPECT_EQ(got.queryItemValue(QStringLiteral("css")), QStringLiteral("7px")) << word;
    EXPECT_EQ(got.queryItemValue(QStringLiteral("img")), QStringLiteral("3")) << word;
    if (got.queryItemValue(QStringLiteral("n")).toInt() > 1) ++written;
    QTest::qWait(100);  // a second report would come now
    EXPECT_EQ(followed_.size(), 1u) << word;
  }
  EXPECT_GT(written, 0) << "no word was written over the last";
}

// An article reads its own dictionary's files only, not another's on the same page: not as a
// picture, a frame of its own or a fetch.
TEST_F(ArticleViewTest, AnArticleReadsOnlyItsOwnDictionarysFiles) {
  const QString probe = QStringLiteral(
      "<img id=own src=\"img/p.png\"><img id=other src=\"qinghe-res://d2/img/p.png\">"
      "<iframe src=\"qinghe-res://d2/img/p.png?frame\"></iframe>"
      "<script>fetch('qinghe-res://d2/img/p.png?fetch').catch(function(){});"
      "addEventListener('load',function(){var a=document.createElement('a');"
      "a.href='entry://report?own='+document.getElementById('own').naturalWidth+"
      "'&other='+document.getElementById('other').naturalWidth;"
      "document.body.appendChild(a);a.click();});</script>");
  view_->SetPages({{2, QStringLiteral("Plain"), QStringLiteral("<p>plain</p>"), {}},
                   {6, QStringLiteral("Learner"), probe, {}}});
  const TFollowed* report = WaitFor(QStringLiteral("entry:report"));
  ASSERT_NE(report, nullptr);
  EXPECT_EQ(report->source, 6);
  const QUrlQuery got(report->link.path().section(QLatin1Char('?'), 1));
  EXPECT_EQ(got.queryItemValue(QStringLiteral("own")), QStringLiteral("3"));
  EXPECT_EQ(got.queryItemValue(QStringLiteral("other")), QStringLiteral("0"));
  QTest::qWait(300);  // the frame and the fetch, had they been served
  for (const QString& asked : asked_)
    EXPECT_FALSE(asked.startsWith(QLatin1String("2:"))) << asked.toStdString();
}

}  // namespace
