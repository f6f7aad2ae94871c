// A user's article is content in our page: its own words, recordings and pictures work; no
// outside address, none of our own links, no closing of our containers gets through.

#include <gtest/gtest.h>

#include <QStringDecoder>
#include <string>

#include "shelf/ArticleContent.h"
#include "shelf/ArticleSection.h"
#include "shelf/CardExtras.h"
#include "tests/support/TempDir.h"
#include "tests/userdict/StarDictWriter.h"
#include "userdict/UserDictionary.h"

namespace {

// The hostile article, as a StarDict dictionary's HTML field holds it.
const char* const kHostile =
    "<div class=\"x\" onclick=\"steal()\" id=\"udbar\">"
    "<img src=\"file:///etc/passwd\"><IMG SRC=\"http://remote.example/track.png\">"
    "<img src=\"//remote.example/p.png\"><img src=\"&#102;ile:///etc/shadow\">"
    "<img src=\" java\tscript:alert(1)\">"
    "<a href=\"https://remote.example/\">visible text</a>"
    "<a href=\"#qinghe:sound:1/../../x.wav\">ours</a><a href='#qinghe%3Afold:1'>fold</a>"
    "<a href=\"file:///home\">home</a><a href=\"javascript:alert(1)\">js</a>"
    "<span style=\"background:url(http://remote.example/)\">styled</span>"
    "<script>alert('</div>')</script><style>body{display:none}</style>"
    "<iframe src=\"http://remote.example/\"></iframe><link rel=stylesheet href=\"http://r/\">"
    "</div></div></div><a href=\"entry://take%20off\">take off</a>"
    "<a href=\"bword://go\">go</a><a href=\"sound://uk/plant.mp3\">play</a>"
    "<img src=\"img/cat 1.png\"><div><b>open";

std::string Utf8(const std::string& gbk) {
  QStringDecoder decoder("GBK");
  return QString(decoder.decode(QByteArrayView(gbk.data(), static_cast<qsizetype>(gbk.size()))))
      .toStdString();
}

std::size_t Count(const std::string& s, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
  return n;
}

TEST(ArticleContent, AHostileArticlesPageKeepsItsOwnLinksAndNothingOfOutside) {
  testsupport::TempWorkDir dir;
  userdict::test::TStarDictOptions options;
  options.sametypesequence = "h";
  const auto ifo = userdict::test::WriteStarDict(dir.path(), "hostile",
                                                 {{"plant", {{'h', kHostile}}, {}}}, options);
  const auto dictionary = userdict::Open(ifo);
  shelf::TFound found;
  found.id = 3;
  found.title = QStringLiteral("Hostile");
  found.articles = dictionary->Articles("plant");
  ASSERT_EQ(found.articles.size(), 1u);
  const std::string page = Utf8(shelf::PageSection(1, {found}, {}));

  for (const char* outside : {"file:", "http:", "https:", "//remote", "remote.example", "passwd",
                              "shadow", "script", "onclick", "url(", "iframe", "<link", "<style",
                              "qinghe:sound:1/", "qinghe%3Afold", "#qinghe:fold:1\"", "id="})
    EXPECT_EQ(page.find(outside), std::string::npos) << outside << "\n" << page;
  // Its own: the words, the recording (with its dictionary), the picture from the dictionary.
  for (const char* own :
       {"href=\"#take%20off\"", "href=\"#go\"", "href=\"#qinghe:sound:3/uk%2Fplant.mp3\"",
        "src=\"userres:3/img/cat%201.png\"", "visible text", "styled"})
    EXPECT_NE(page.find(own), std::string::npos) << own << "\n" << page;
  // Balanced inside its own: its stray "</div>"s close its own (the reader's field among
  // them) and no more; ours (the article's, the section's) close where we close them.
  EXPECT_EQ(Count(page, "<div"), Count(page, "</div>")) << page;
  EXPECT_TRUE(page.ends_with("<b>open</b></div></div></div>")) << page;
}

TEST(ArticleContent, AddressesAreCheckedAfterTheirReferencesAndBlanks) {
  const struct {
    const char* html;
    const char* content;
  } cases[] = {
      {"<img src=\"a.png\">", "<img src=\"userres:5/a.png\">"},
      {"<img src=\"data:image/png;base64,AA==\">", "<img src=\"data:image/png;base64,AA==\">"},
      {"<img src=\"data:text/html,x\">", ""},
      {"<img src=\"&#x68;ttp://x/\">", ""},
      {"<a href=\"ht&#9;tp://x/\">t</a>", "<a>t</a>"},
      {"<a href=\"#Sense%201\">s</a>", "<a href=\"#Sense%201\">s</a>"},
      {"<a href=\" #QINGHE:fold:2\">f</a>", "<a>f</a>"},
      {"<a href=entry://go>g</a>", "<a href=\"#go\">g</a>"},
      {"<div/>x</span></p>y", "<div></div>xy"},
      {"a > b < c", "a &gt; b &lt; c"},
  };
  for (const auto& c : cases) EXPECT_EQ(shelf::ArticleContent(c.html, 5), c.content) << c.html;
}

// Our page and a card walk an article's tags the same way; only what each keeps and writes
// differs (a card opens "<div/>" as a browser does, and keeps no span).
TEST(ArticleContent, WalksTheTagsAsTheCardsDo) {
  using namespace std::string_literals;
  const struct {
    std::string html;
    const char* content;
    const char* card;
  } cases[] = {
      {"<div/>x<p/>y", "<div></div>x<p></p>y", "<div>x<p>y</p></div>"},
      {"a<!-- <b> -->b<?x?>c", "abc", "abc"},
      {"<p><span>a</p>b</span>", "<p><span>a</span></p>b", "<p>a</p>b"},
      {"<svg/>after", "after", "after"},
      {"<xml>a<xml>b</xml>c</xml>d", "cd", "cd"},
      {"a\0b"s, "ab", "ab"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shelf::ArticleContent(c.html, 5), c.content) << c.html;
    EXPECT_EQ(shelf::CardArticle(c.html), c.card) << c.html;
  }
}

}  // namespace
