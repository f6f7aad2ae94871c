// What a flash card takes from the user's dictionaries: the article made plain, the recording's
// media file, and the accent setting that chooses it.

#include <gtest/gtest.h>

#include <QSettings>
#include <fstream>
#include <map>
#include <set>

#include "shelf/AccentSetting.h"
#include "shelf/CardExtras.h"
#include "tests/support/TempDir.h"

namespace {

TEST(CardArticle, KeepsPlainFormattingAndDropsWhatCouldRunOrRestyle) {
  const struct {
    const char* html;
    const char* card;
  } cases[] = {
      {"<b class=\"hw\" onclick=\"x()\">go</b>  <i\nstyle='color:red'>v.</i>",
       "<b>go</b> <i>v.</i>"},
      {"<script>alert('</b>')</script>a<SCRIPT type=x>b()</SCRIPT>", "a"},
      {"<style>b{color:red}</style><link rel=stylesheet href=a.css>x", "x"},
      {"<a href=\"entry://take%20off\">take off</a> <a href='sound://a.mp3'><img src=a.png></a>",
       "take off"},
      {"<img src=x onerror=alert(1)>p<iframe src=a.html>q</iframe>", "p"},
      {"<svg><svg></svg><script>x</script></svg>after", "after"},
      {"1 < 2 & 3 > 2 \"q\" &amp; &#60; &#x3C; &nbsp; &bogus",
       "1 &lt; 2 &amp; 3 &gt; 2 &quot;q&quot; &amp; &#60; &#x3C; &nbsp; &amp;bogus"},
      {"<!-- <script>x</script> -->a<!DOCTYPE html><?xml version=1?>b", "ab"},
      {"<div><b>open <i>both", "<div><b>open <i>both</i></b></div>"},
      {"<b><i>x</b>y</i></p>", "<b><i>x</i></b>y"},
      {"<table><tr><td colspan=\"2\" style=x onmouseover=y>a</td><td "
       "rowspan=3x>b</td></tr></table>",
       "<table><tr><td colspan=2>a</td><td rowspan=3>b</td></tr></table>"},
      {"<span class=x>中文</span><br/><hr>", "中文<br><hr>"},
      {"<a href=\"javascript:alert(1)\" title='>'>t</a>", "t"},
      {"<b onclick=\"a>b\">c", "<b>c</b>"},
      {"x<b", "x"},
      {"<object data=a><param name=b></object><form action=x>f<input value=v></form>", "f"},
      {"tab\there\r\nnext", "tab here next"},
  };
  for (const auto& c : cases) EXPECT_EQ(shelf::CardArticle(c.html), c.card) << c.html;
}

TEST(MediaFileName, SafeUniqueAndKeepsTheEnding) {
  const std::string go = shelf::MediaFileName("go", "uk/go.MP3");
  EXPECT_EQ(go.rfind("qinghe-go-", 0), 0u) << go;
  EXPECT_EQ(go.substr(go.size() - 4), ".mp3");
  EXPECT_EQ(go, shelf::MediaFileName("go", "other/go.mp3"));  // the same word, the same file
  std::set<std::string> names;
  for (const char* word :
       {"take off", "take_off", "take/off", "AC/DC", "..", "中文", "词典", "x\"]y", "Go", "go"}) {
    const std::string name = shelf::MediaFileName(word, "\\a\\b.spx");
    names.insert(name);
    EXPECT_EQ(name.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                     "0123456789-_."),
              std::string::npos)
        << name;
    EXPECT_EQ(name.find(".."), std::string::npos) << name;
    EXPECT_EQ(name.substr(name.size() - 4), ".spx") << name;
  }
  EXPECT_EQ(names.size(), 10u);
  EXPECT_EQ(shelf::MediaFileName("go", "noending").find('.'), std::string::npos);
  EXPECT_EQ(shelf::MediaFileName("go", "a.mp3?x=1/../../evil").find('/'), std::string::npos);
}

TEST(AccentSetting, AmericanOnlyWhenTheSettingSaysSo) {
  testsupport::TempWorkDir dir;
  const QString file = QString::fromStdString((dir.path() / "settings.ini").string());
  EXPECT_EQ(shelf::AccentSetting(QString()), shelf::TAccent::British);
  EXPECT_EQ(shelf::AccentSetting(file), shelf::TAccent::British);
  for (const auto& [value, accent] :
       std::map<QString, shelf::TAccent>{{"American", shelf::TAccent::American},
                                         {"British", shelf::TAccent::British},
                                         {"nonsense", shelf::TAccent::British}}) {
    QSettings(file, QSettings::IniFormat).setValue("Recordings/Accent", value);
    EXPECT_EQ(shelf::AccentSetting(file), accent) << value.toStdString();
  }
}

class Dictionary : public userdict::TUserDictionary {
 public:
  std::map<std::string, std::vector<userdict::TArticle>> articles;
  std::map<std::string, std::string> resources;
  userdict::TFormat Format() const override { return userdict::TFormat::MDict; }
  std::filesystem::path File() const override { return "d.mdx"; }
  std::string Title() const override { return "d"; }
  std::uint64_t HeadwordCount() const override { return articles.size(); }
  std::vector<userdict::TArticle> Articles(std::string_view word) const override {
    if (word == "broken") throw userdict::EUserDictionary("damaged");
    const auto it = articles.find(std::string(word));
    return it == articles.end() ? std::vector<userdict::TArticle>() : it->second;
  }
  std::optional<std::string> Resource(std::string_view name) const override {
    if (name == "bad.mp3") throw userdict::EUserDictionary("damaged");
    const auto it = resources.find(std::string(name));
    return it == resources.end() ? std::nullopt : std::optional(it->second);
  }
};

std::string Read(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(ReadExtras, RecordingFromTheFirstDictionaryWithOneArticleFromTheFirstWithTheWord) {
  testsupport::TempWorkDir dir;
  Dictionary first, second;
  first.articles["go"] = {{"go", "<b>go</b> first"}, {"go", "<script>x</script>again"}};
  first.articles["cat"] = {{"cat", "cat <a href=\"sound://bad.mp3\">s</a>"}};
  second.articles["go"] = {{"go",
                            "go <a href=\"sound://uk/go.mp3\">uk</a> "
                            "<a href=\"sound://us/go.mp3\">us</a>"}};
  second.articles["broken"] = {{"broken", "x"}};
  second.resources = {{"uk/go.mp3", std::string("UK\0go", 5)}, {"us/go.mp3", "US-go"}};
  shelf::TExtrasRequest request;
  request.sound = request.article = true;
  request.accent = shelf::TAccent::American;
  request.mediaFolder = dir.path() / "out" / "collection.media";
  std::vector<std::size_t> progress;
  const std::vector<shelf::TCardExtras> extras = shelf::ReadExtras(
      {&first, &second}, {"go", "cat", "broken", "none"}, request, [&](std::size_t done) {
        progress.push_back(done);
        return true;
      });
  ASSERT_EQ(extras.size(), 4u);
  EXPECT_EQ(extras[0].article, "<b>go</b> first<hr>again");
  EXPECT_EQ(extras[0].sound, shelf::MediaFileName("go", "us/go.mp3"));
  EXPECT_EQ(Read(request.mediaFolder / extras[0].sound), "US-go");
  EXPECT_EQ(extras[1].article, "cat s");
  EXPECT_EQ(extras[1].sound, "");  // its recording cannot be read
  EXPECT_EQ(extras[2].article, "");
  EXPECT_EQ(extras[3].sound, "");
  EXPECT_EQ(progress, (std::vector<std::size_t>{1, 2, 3, 4}));

  request.accent = shelf::TAccent::British;
  request.article = false;
  const auto british = shelf::ReadExtras({&first, &second}, {"go", "cat"}, request,
                                         [](std::size_t) { return false; });
  EXPECT_EQ(british[0].article, "");
  EXPECT_EQ(Read(request.mediaFolder / british[0].sound), std::string("UK\0go", 5));
  EXPECT_EQ(british[0].sound, extras[0].sound);  // one file per word, whichever recording
  EXPECT_EQ(british[1].sound, "");               // stopped after the first word

  // Nothing asked: no media folder is made.
  const auto nothing = shelf::ReadExtras(
      {&first, &second}, {"go"}, {false, false, shelf::TAccent::British, dir.path() / "unused"});
  EXPECT_EQ(nothing[0].sound + nothing[0].article, "");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "unused"));
}

TEST(ReadExtras, AMediaFolderThatCannotBeMadeSaysWhy) {
  testsupport::TempWorkDir dir;
  Dictionary d;
  d.articles["go"] = {{"go", "<a href=\"sound://go.mp3\">s</a>"}};
  d.resources["go.mp3"] = "x";
  std::ofstream(dir.path() / "file") << "not a folder";
  shelf::TExtrasRequest request;
  request.sound = true;
  request.mediaFolder = dir.path() / "file" / "collection.media";
  EXPECT_THROW(shelf::ReadExtras({&d}, {"go"}, request), std::runtime_error);
}

}  // namespace
