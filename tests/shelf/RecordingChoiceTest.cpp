#include "shelf/RecordingChoice.h"

#include <gtest/gtest.h>

namespace {

using shelf::TAccent;

TEST(SoundLinks, AccentFromNameClassesOrLabel) {
  struct TCase {
    const char* html;
    std::vector<std::pair<std::string, std::optional<TAccent>>> links;
  } cases[] = {
      {R"(<a href="sound://_plant%23_gbs_1.mp3">a</a> <a href='sound://_plant%23_uss_1.mp3'>b</a>)",
       {{"_plant%23_gbs_1.mp3", TAccent::British}, {"_plant%23_uss_1.mp3", TAccent::American}}},
      {R"(<span class="pron-g"><a class="sound pron-uk" href="sound://uk/plant.mp3"></a></span>)"
       R"(<A CLASS="sound pron-us" HREF="sound://us/plant2.mp3"></A>)",
       {{"uk/plant.mp3", TAccent::British}, {"us/plant2.mp3", TAccent::American}}},
      {R"(<span class="ameProns"><a href="sound://media/a.mp3">x</a></span>)"
       R"(<span class="breProns"><img src="x.png"><a href="sound://media/b.mp3">y</a></span>)",
       {{"media/a.mp3", TAccent::American}, {"media/b.mp3", TAccent::British}}},
      {R"(BrE <a href="sound://a.spx">x</a> NAmE <a href="sound://b.spx">y</a>)",
       {{"a.spx", TAccent::British}, {"b.spx", TAccent::American}}},
      {R"(<a href="sound://x&amp;y.wav">1</a><a href="http://sound.com/">2</a><a>3</a>)",
       {{"x&y.wav", std::nullopt}}},
      {R"(<p title="a > b"><a href="sound://plain.ogg" class="brefile">z</a></p>)",
       {{"plain.ogg", std::nullopt}}},
  };
  for (const TCase& c : cases) {
    const std::vector<shelf::TSoundLink> links = shelf::SoundLinks(c.html);
    ASSERT_EQ(links.size(), c.links.size()) << c.html;
    for (std::size_t i = 0; i < links.size(); ++i) {
      EXPECT_EQ(links[i].name, c.links[i].first) << c.html;
      EXPECT_EQ(links[i].accent, c.links[i].second) << c.html << " #" << i;
    }
  }
}

shelf::TFound Found(int id, std::vector<userdict::TArticle> articles) {
  shelf::TFound f;
  f.id = id;
  f.title = QStringLiteral("D%1").arg(id);
  f.format = userdict::TFormat::MDict;
  f.articles = std::move(articles);
  return f;
}

TEST(RecordingOf, FirstDictionaryWithTheWordsOwnRecordingInThePreferredAccent) {
  const std::vector<shelf::TFound> found = {
      // Only the lemma's article here: no recording of "went".
      Found(1, {{"go", R"(<a href="sound://go_us.mp3">)"}}),
      Found(2, {{"Went", R"(<a href="sound://ex/went_sentence_1.mp3"></a>)"
                         R"(<a href="sound://went__gb_1.mp3"></a><a href="sound://went__us_1.mp3">)"
                         R"(<a href="sound://ex/he_left.mp3">)"}}),
      Found(3, {{"went", R"(<a href="sound://w.mp3">)"}}),
  };
  const auto british = shelf::RecordingOf(found, "went", TAccent::British);
  ASSERT_TRUE(british);
  EXPECT_EQ(british->source, 2);
  EXPECT_EQ(british->title, QStringLiteral("D2"));
  // The example's file names the word too, but the accent decides among those that name it.
  EXPECT_EQ(british->name, "went__gb_1.mp3");
  EXPECT_EQ(shelf::RecordingOf(found, "went", TAccent::American)->name, "went__us_1.mp3");
  EXPECT_FALSE(shelf::RecordingOf(found, "gone", TAccent::British));
}

TEST(RecordingOf, WithoutAccentOrNamingLinksTheFirstLink) {
  const std::vector<shelf::TFound> found = {
      Found(4, {{"plant", "<p>no sound</p>"}}),
      Found(5, {{"plant", R"(<a href="sound://0001.spx"><a href="sound://0002.spx">)"}}),
  };
  const auto r = shelf::RecordingOf(found, "plant", TAccent::American);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->source, 5);
  EXPECT_EQ(r->name, "0001.spx");
  EXPECT_FALSE(r->accent);
}

}  // namespace
