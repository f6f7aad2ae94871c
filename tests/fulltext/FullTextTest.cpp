// The full-text search over a small dictionary of ours and a small MDict, both written here.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <xapian.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "fulltext/Index.h"
#include "fulltext/Library.h"
#include "fulltext/Texts.h"
#include "tests/support/StoreFixture.h"
#include "tests/support/TempDir.h"
#include "tests/userdict/MdictWriter.h"
#include "userdict/UserDictionary.h"

namespace fs = std::filesystem;
using namespace fulltext;

namespace {

// FormOf builds an inflection's markup: a formof div that links to the lemma by its #anchor, so
// went and goes point back at go.
std::string FormOf(const std::string& lemma) {
  return "<div C=\"formof\"><a C=\"fw\" href=\"#" + lemma + "\">" + lemma + "</a> 的过去式</div>";
}
// Div wraps text in a div whose C attribute carries the class. This is the block shape that
// EntryBlocks splits in PlainTextAndBlocks.
std::string Div(const char* cls, const std::string& text) {
  return std::string("<div C=\"") + cls + "\">" + text + "</div>";
}

// Ids 9 to 16 are Chinese headwords chosen so that 学生活动 and 坚持不懈 are compounds whose parts are
// headwords too. The segmentation cases in QueriesFindTheirTexts rest on these words.
std::vector<TEntryText> OurEntries() {
  return {
      {1, "go",
       Div("trans", "v. 去；走") + Div("sense", "<S C=\"num\">1.</S> move or travel") +
           Div("ex", "She goes to school by bus")},
      {2, "went", FormOf("go")},
      {3, "goes", FormOf("go")},
      {4, "look",
       Div("ex", "I look forward to seeing you") +
           Div("phr", "<S C=\"pw\">look forward to</S> <S C=\"zh\">盼望</S>")},
      {5, "forward", Div("ex", "Forward thinking people never look back")},
      {6, "student", Div("trans", "n. 学生") + Div("ex", "学生活动很多")},
      {7, "life", Div("trans", "n. 生活；生命")},
      {8, "persist", Div("trans", "v. 坚持不懈")},
      {9, "学生", Div("sense", "student")},
      {10, "活动", Div("sense", "activity")},
      {11, "生活", Div("sense", "life")},
      {12, "学生活动", Div("sense", "student activities")},
      {13, "坚持", Div("sense", "to persist")},
      {14, "坚持不懈", Div("sense", "persistent")},
      {15, "不懈", Div("sense", "untiring")},
      {16, "到底", Div("sense", "to the end")},
  };
}

// alpha holds went and 坚持到底, beta holds the phrase look forward, delta holds it only inside a
// script, and gamma just links to beta.
std::vector<userdict::test::TMdictEntry> MdictEntries() {
  return {
      {"alpha", "<p>She <b>went</b> home early.</p><p>他们坚持到底。</p>"},
      {"beta", "<div>We look forward to the holidays.</div>"},
      {"delta", "<script>look forward</script><p>nothing here</p>"},
      {"gamma", "@@@LINK=beta"},
      // Broken markup, stray bytes and a very long text: read as far as it goes.
      {"hostile",
       "<p><b>unclosed <i>tags &#99999999; &bogus; \xff\xfe " + std::string(300000, 'x') + " end"},
  };
}

// The entries are taken by value and sorted by key, so callers may list them in any order. The
// title Learner is the name results report, as in "Learner/beta".
void WriteMdx(const fs::path& file, std::vector<userdict::test::TMdictEntry> entries) {
  std::sort(entries.begin(), entries.end(),
            [](const auto& a, const auto& b) { return a.key < b.key; });
  userdict::test::TMdictLayout layout;
  layout.title = "Learner";
  userdict::test::WriteFile(file, userdict::test::WriteMdict(layout, entries));
}

class FullTextTest : public ::testing::Test {
 protected:
  // Our index and the fixture stores both go under dict, the folder every TLibrary here is given.
  // Both are built from the same OurEntries, so entry ids match between them.
  void SetUp() override {
    const auto entries = OurEntries();
    WriteOurIndex(entries, LexiconOfEntries(entries), dir_.path() / "dict");
    std::vector<testsupport::FixtureRow> rows;
    for (const auto& e : entries) rows.push_back({e.id, e.title, e.markup});
    testsupport::WriteFixtureStores(rows, dir_.path() / "dict");
    WriteMdx(mdx_, MdictEntries());
  }

  // Wait blocks until the queue has indexed the listed files. Without it, a search could run
  // before the learner's index exists and the results would depend on timing.
  std::unique_ptr<TLibrary> Library(std::vector<fs::path> files) {
    auto library =
        std::make_unique<TLibrary>(dir_.path() / "dict", cache_, kDefaultCacheBytes, false);
    library->SetDictionaries(files);
    library->Queue().Wait();
    return library;
  }

  // Results are keyed as "dictionary/headword" in a set, so a headword reached through several
  // results counts once.
  static std::set<std::string> Headwords(const TAnswer& a) {
    std::set<std::string> out;
    for (const auto& r : a.results) out.insert(r.dictionary + "/" + r.headword);
    return out;
  }

  testsupport::TempWorkDir dir_;
  fs::path mdx_ = dir_.path() / "learner.mdx";
  fs::path cache_ = dir_.path() / "cache";
};

TEST_F(FullTextTest, QueriesFindTheirTexts) {
  const auto library = Library({mdx_});
  struct TCase {
    const char* query;
    std::vector<std::string> found, notFound;
    const char* firstText;  // the best match's text, when it matters
  };
  // found and notFound are checked one by one. notFound pins down the exclusions: delta's script
  // text, student for 生活, and forward for the quoted phrase whose words it holds only apart.
  const TCase cases[] = {
      // A phrase, its words inflected, found whole in ours and the learner's.
      {"looking forward",
       {"青禾英语词典/look", "Learner/beta"},
       {"Learner/delta"},
       "I look forward to seeing you"},
      // A stem and an irregular form: go finds goes and went.
      {"go", {"青禾英语词典/go", "Learner/alpha"}, {}, nullptr},
      // A Chinese word is not found across two (学生活动 is 学生 + 活动).
      {"生活", {"青禾英语词典/life"}, {"青禾英语词典/student"}, nullptr},
      {"学生", {"青禾英语词典/student"}, {}, "n. 学生"},
      // Nor inside a compound it does not cut: 坚持 is found in 坚持不懈 and 坚持到底.
      {"坚持", {"青禾英语词典/persist", "Learner/alpha"}, {}, nullptr},
      {"\"look forward to\"",
       {"青禾英语词典/look", "Learner/beta"},
       {"青禾英语词典/forward"},
       nullptr},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.query);
    const TAnswer a = library->Search(c.query);
    const auto found = Headwords(a);
    for (const auto& h : c.found) EXPECT_TRUE(found.count(h)) << h;
    for (const auto& h : c.notFound) EXPECT_FALSE(found.count(h)) << h;
    // A null firstText leaves the order of results unchecked.
    if (c.firstText) {
      ASSERT_FALSE(a.results.empty());
      EXPECT_EQ(a.results.front().text, c.firstText);
    }
  }
}

TEST_F(FullTextTest, PhraseBeforeScatteredWordsAndMatchMarked) {
  const auto library = Library({mdx_});
  // Three or more results are needed because the phrase appears whole in look and in beta, and
  // only apart in forward.
  const TAnswer a = library->Search("look forward");
  ASSERT_GE(a.results.size(), 3u);
  // The phrase whole in ours, then in the learner's, then the words apart.
  EXPECT_EQ(a.results[0].headword, "look");
  // Rank 0 marks the phrase found whole. The scattered-words result, forward, comes last with a
  // rank above 0.
  EXPECT_EQ(a.results[0].rank, 0);
  EXPECT_EQ(a.results.back().headword, "forward");
  EXPECT_GT(a.results.back().rank, 0);
  const TResult& learner = *std::find_if(a.results.begin(), a.results.end(),
                                         [](const TResult& r) { return r.headword == "beta"; });
  EXPECT_EQ(learner.text, "We look forward to the holidays.");
  // Each mark is a pair of offsets into text, one per query word. Taking the start of the first
  // mark and the end of the second spans "look forward" in beta's sentence.
  ASSERT_EQ(learner.marks.size(), 2u);
  EXPECT_EQ(
      learner.text.substr(learner.marks[0].first, learner.marks[1].second - learner.marks[0].first),
      "look forward");
  // Where to open it: our entry and its block; the learner's headword.
  EXPECT_EQ(a.results[0].entryId, 4);
  EXPECT_EQ(a.results[0].block, 0u);
}

TEST_F(FullTextTest, ADictionarySwitchedOffIsNotSearched) {
  // With an empty list nothing is searched, not even our dictionary, so "holidays" finds nothing.
  const auto library = Library({});
  const auto found = Headwords(library->Search("holidays"));
  EXPECT_TRUE(found.empty());
  library->SetDictionaries({mdx_});
  library->Queue().Wait();
  EXPECT_TRUE(Headwords(library->Search("holidays")).count("Learner/beta"));
  // Indexed, then switched off.
  library->SetDictionaries({});
  EXPECT_TRUE(Headwords(library->Search("holidays")).empty());
}

TEST_F(FullTextTest, BadQueriesGetAClearAnswer) {
  const auto library = Library({mdx_});
  struct TCase {
    std::string query;
    std::string message;  // a part of it
    bool searched;
  };
  const TCase cases[] = {
      {"", "请输入", false},
      {"  \"\"  ", "请输入", false},
      {"the of", "只含常用词", false},
      {std::string(10000, 'a'), "太长", false},
      {"!!! ...", "没有可查找的字词", false},
      // The emoji cannot be in ours; the rest is still searched.
      {"\xF0\x9F\x98\x80 holidays", "不在 GBK 字符集中", true},
  };
  for (const TCase& c : cases) {
    // Only the first 40 characters go into the trace, so the 10000-character query stays readable.
    SCOPED_TRACE(c.query.substr(0, 40));
    const TAnswer a = library->Search(c.query);
    EXPECT_NE(a.message.find(c.message), std::string::npos) << a.message;
    EXPECT_EQ(a.searched, c.searched);
  }
  EXPECT_TRUE(Headwords(library->Search("\xF0\x9F\x98\x80 holidays")).count("Learner/beta"));
  // A quoted run of stop words is a phrase like any other.
  EXPECT_TRUE(library->Search("\"to the\"").searched);
}

TEST_F(FullTextTest, HostileArticlesAreReadAsFarAsTheyGo) {
  const auto library = Library({mdx_});
  const TIndexStatus s = library->Queue().Status(mdx_);
  // The status message is streamed, so a failure shows why hostile's file did not index.
  EXPECT_EQ(s.state, TIndexStatus::TState::Indexed) << s.message;
  EXPECT_TRUE(Headwords(library->Search("unclosed tags")).count("Learner/hostile"));
  // A script's text is no text.
  EXPECT_FALSE(Headwords(library->Search("\"look forward\"")).count("Learner/delta"));
}

TEST_F(FullTextTest, DamagedIndexIsRebuiltWithAMessage) {
  // damage overwrites every .glass file, Xapian's table files, under the queue's index folder with
  // a few bytes, so the index can no longer be opened.
  const auto damage = [&](TIndexQueue& queue) {
    for (const auto& f : fs::directory_iterator(queue.FolderOf(mdx_) / "index")) {
      if (f.path().extension() != ".glass") continue;
      std::ofstream(f.path(), std::ios::binary | std::ios::trunc) << "damaged";
    }
  };
  {
    // Damaged while the program runs: the search says so and it is built again.
    const auto library = Library({mdx_});
    ASSERT_EQ(library->Queue().Status(mdx_).state, TIndexStatus::TState::Indexed);
    damage(library->Queue());
    // The first search after the damage reports it by dictionary name and starts a rebuild. The
    // Wait that follows lets the rebuild finish before searching again.
    const TAnswer a = library->Search("holidays");
    EXPECT_NE(a.message.find("“Learner”的全文索引无法读取"), std::string::npos) << a.message;
    EXPECT_NE(a.message.find("正在重新建立"), std::string::npos) << a.message;
    library->Queue().Wait();
    EXPECT_TRUE(Headwords(library->Search("holidays")).count("Learner/beta"));
    // The index is damaged again before this library goes out of scope, so the next TLibrary finds
    // it broken at start-up.
    damage(library->Queue());
  }
  // Found damaged at the start: the status says so.
  TLibrary library(dir_.path() / "dict", cache_, kDefaultCacheBytes, false);
  library.SetDictionaries({mdx_});
  // The status is read right after SetDictionaries, before any Wait, while the damage is still
  // what it reports.
  const TIndexStatus s = library.Queue().Status(mdx_);
  EXPECT_NE(s.message.find("已损坏"), std::string::npos) << s.message;
  library.Queue().Wait();
  EXPECT_TRUE(Headwords(library.Search("holidays")).count("Learner/beta"));
}

TEST_F(FullTextTest, AFullDiskKeepsTheOldIndex) {
  const auto lexicon = TLexicon::Load(dir_.path() / "dict" / "fulltext" / "lexicon.txt");
  const auto dictionary = userdict::Open(mdx_);
  const fs::path folder = dir_.path() / "one";
  std::atomic<bool> cancel{false};
  // The first build must finish, so there is an old index for the failed rebuild to keep.
  ASSERT_EQ(IndexUserDictionary(*dictionary, lexicon, folder, cancel).outcome,
            TUserIndexReport::TOutcome::Done);
  // The file changes; writing its new index runs out of room.
  WriteMdx(mdx_, {{"beta", "We look forward to the holidays."}, {"omega", "a new word"}});
  const std::shared_ptr<const userdict::TUserDictionary> changed = userdict::Open(mdx_);
  // The file size limit drops to 4096 bytes, and SIGXFSZ is ignored so that an oversized write
  // fails instead of ending the process. Both are restored right after the call, before any
  // assertion can return early.
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  const auto previous = signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  small.rlim_cur = 4096;
  setrlimit(RLIMIT_FSIZE, &small);
  const TUserIndexReport report = IndexUserDictionary(*changed, lexicon, folder, cancel);
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, previous);
  EXPECT_EQ(report.outcome, TUserIndexReport::TOutcome::Failed);
  EXPECT_NE(report.message.find("原有的全文索引仍然可用"), std::string::npos) << report.message;
  // No building folder may remain once the rebuild fails.
  EXPECT_FALSE(fs::exists(folder / "building"));
  // The old index is searched with the changed file. holidays still gives exactly one result,
  // beta, so the failed rebuild left the earlier index readable.
  TSearcher searcher(lexicon);
  const TAnswer a =
      searcher.Search("holidays", {TSource{"Learner", folder / "index", changed, {}}});
  EXPECT_EQ(a.results.size(), 1u);
}

TEST_F(FullTextTest, IndexingResumesWhereItStoppedAndFollowsTheFile) {
  const auto lexicon = TLexicon::Load(dir_.path() / "dict" / "fulltext" / "lexicon.txt");
  std::vector<userdict::test::TMdictEntry> many;
  for (int i = 0; i < 300; ++i) {
    char key[16];
    std::snprintf(key, sizeof key, "w%d", 1000 + i);
    many.push_back({key, "entry number " + std::to_string(i)});
  }
  WriteMdx(mdx_, many);
  const std::shared_ptr<const userdict::TUserDictionary> dictionary = userdict::Open(mdx_);
  const fs::path folder = dir_.path() / "one";
  std::atomic<bool> cancel{false};
  TUserIndexLimits limits;
  // With a commit every 50 articles, cancelling on the second progress call leaves a partial index
  // that holds a resume point.
  limits.commitEvery = 50;
  int calls = 0;
  const auto stopAfterTwo = [&](std::uint64_t, std::uint64_t) {
    if (++calls == 2) cancel = true;
  };
  EXPECT_EQ(IndexUserDictionary(*dictionary, lexicon, folder, cancel, stopAfterTwo, limits).outcome,
            TUserIndexReport::TOutcome::Cancelled);
  const TUserIndexState half = UserIndexState(folder, mdx_);
  EXPECT_FALSE(half.complete);
  // resumeAt must fall strictly between 0 and 300, or the run was neither partial nor resumable.
  EXPECT_GT(half.resumeAt, 0u);
  EXPECT_LT(half.resumeAt, 300u);
  cancel = false;
  const TUserIndexReport rest =
      IndexUserDictionary(*dictionary, lexicon, folder, cancel, {}, limits);
  EXPECT_EQ(rest.outcome, TUserIndexReport::TOutcome::Done);
  // The second run indexes only the articles from resumeAt on. For example, a resumeAt of 100
  // leaves 200 articles.
  EXPECT_EQ(rest.articles, 300u - half.resumeAt);
  EXPECT_TRUE(UserIndexState(folder, mdx_).complete);
  TSearcher searcher(lexicon);
  // With 0 as the last argument, all 300 matches are expected back.
  EXPECT_EQ(
      searcher.Search("entry", {TSource{"L", folder / "index", dictionary, {}}}, 0).results.size(),
      300u);

  // An index of the earlier form of places is neither current nor searchable.
  {
    // This builds a bare index that carries the file's stamp and complete=1 but none of the
    // current content. It must count as neither complete nor stale, and a fresh build replaces it.
    fs::remove_all(folder / "index");
    Xapian::WritableDatabase earlier((folder / "index").string(), Xapian::DB_CREATE);
    earlier.set_metadata("stamp", FileStamp(mdx_));
    earlier.set_metadata("complete", "1");
    earlier.commit();
  }
  EXPECT_FALSE(UserIndexState(folder, mdx_).complete);
  EXPECT_FALSE(UserIndexState(folder, mdx_).stale);
  ASSERT_EQ(IndexUserDictionary(*dictionary, lexicon, folder, cancel, {}, limits).outcome,
            TUserIndexReport::TOutcome::Done);
  EXPECT_TRUE(UserIndexState(folder, mdx_).complete);

  // The file changes: the index is out of date until it is built again.
  many.push_back({"zz", "a fresh entry"});
  // Adding an article changes the file's stamp. That makes the earlier index stale and incomplete,
  // and the library's build picks up zz.
  WriteMdx(mdx_, many);
  EXPECT_FALSE(UserIndexState(folder, mdx_).complete);
  EXPECT_TRUE(UserIndexState(folder, mdx_).stale);
  const auto library = Library({mdx_});
  EXPECT_TRUE(Headwords(library->Search("fresh")).count("Learner/zz"));
}

// Each document leads back to its own key and article, across blocks of places: keys with two
// articles, keys that only link to another, keys whose article holds no word.
TEST_F(FullTextTest, ResultsOpenTheirOwnArticle) {
  const auto key = [](int i) {
    char k[16];
    std::snprintf(k, sizeof k, "k%03d", i);
    return std::string(k);
  };
  std::vector<userdict::test::TMdictEntry> entries;
  std::set<std::string> withOne, withTwo;
  // i%7==3 gives a key that only links, i%11==5 gives an article with a pronunciation and no word,
  // and every other i gets article one, plus article two when i%3==0. For example, 3 and 10 link,
  // 5 and 16 have no word, and 0 and 6 get both articles.
  for (int i = 0; i < 200; ++i) {
    if (i % 7 == 3) {
      entries.push_back({key(i), "@@@LINK=k000"});
    } else if (i % 11 == 5) {
      entries.push_back({key(i), "<p>/ˈhəʊ/ ...</p>"});
    } else {
      entries.push_back({key(i), "<p>entry " + key(i) + " one</p>"});
      withOne.insert("Learner/" + key(i));
      if (i % 3 == 0) {
        entries.push_back({key(i), "<p>entry " + key(i) + " two</p>"});
        withTwo.insert("Learner/" + key(i));
      }
    }
  }
  WriteMdx(mdx_, entries);
  const auto library = Library({mdx_});
  const TAnswer two = library->Search("two", 0);
  // Set equality checks the keys with two articles exactly, with none missing and none extra.
  EXPECT_EQ(Headwords(two), withTwo);
  std::map<std::string, unsigned> articleOfTwo;
  for (const TResult& r : two.results) {
    EXPECT_EQ(r.text, "entry " + r.headword + " two");
    articleOfTwo[r.headword] = r.article;
  }
  const TAnswer one = library->Search("one", 0);
  EXPECT_EQ(Headwords(one), withOne);
  // Counting results as well as keys shows that "one" gives one result per key, even for keys that
  // hold two articles.
  EXPECT_EQ(one.results.size(), withOne.size());
  for (const TResult& r : one.results) {
    EXPECT_EQ(r.text, "entry " + r.headword + " one");
    if (articleOfTwo.count(r.headword)) {
      // Where a key has two articles, the result for "one" must open a different article than the
      // result for "two".
      EXPECT_NE(r.article, articleOfTwo[r.headword]);
    }
  }
}

// Every text holding a phrase picked at random from the texts is found.
TEST_F(FullTextTest, RecallAgainstAPlainScan) {
  const auto lexicon = TLexicon::Load(dir_.path() / "dict" / "fulltext" / "lexicon.txt");
  // The fixed seed makes the 400 articles and the 60 trials the same on every run.
  std::mt19937 random(44);
  const std::vector<std::string> english = {"look", "forward", "to",  "seeing", "you",  "went",
                                            "home", "early",   "the", "bus",    "goes", "fast"};
  const std::vector<std::string> chinese = {"学生", "活动", "生活", "坚持", "不懈",
                                            "到底", "很",   "多",   "我们"};
  std::vector<userdict::test::TMdictEntry> articles;
  std::vector<std::vector<std::string>> words;  // each article's words, as written
  for (int i = 0; i < 400; ++i) {
    std::vector<std::string> w;
    std::string text;
    // Odd indices draw from the Chinese pool and join the words without spaces. Even indices use
    // English words separated by single spaces.
    const bool zh = i % 2;
    // n ranges from 3 to 14 words.
    const int n = 3 + static_cast<int>(random() % 12);
    for (int k = 0; k < n; ++k) {
      const auto& pool = zh ? chinese : english;
      w.push_back(pool[random() % pool.size()]);
      text += (zh || k == 0 ? "" : " ") + w.back();
    }
    char key[16];
    std::snprintf(key, sizeof key, "k%04d", i);
    articles.push_back({key, "<p>" + text + "</p>"});
    words.push_back(std::move(w));
  }
  WriteMdx(mdx_, articles);
  const std::shared_ptr<const userdict::TUserDictionary> dictionary = userdict::Open(mdx_);
  std::atomic<bool> cancel{false};
  ASSERT_EQ(IndexUserDictionary(*dictionary, lexicon, dir_.path() / "r", cancel).outcome,
            TUserIndexReport::TOutcome::Done);
  TSearcher searcher(lexicon);
  const std::vector<TSource> sources = {TSource{"L", dir_.path() / "r" / "index", dictionary, {}}};
  for (int trial = 0; trial < 60; ++trial) {
    const auto& picked = words[random() % words.size()];
    const std::size_t from = random() % picked.size();
    // The length is 1 to 3 words and never runs past the end. For example, with 5 words and
    // from=4, min(3, 1) allows a length of 1.
    const std::size_t length = 1 + random() % std::min<std::size_t>(3, picked.size() - from);
    const std::vector<std::string> phrase(picked.begin() + from, picked.begin() + from + length);
    // A first byte with the high bit set is a UTF-8 lead byte, which here means the phrase came
    // from the Chinese pool.
    const bool zh = phrase.front()[0] & 0x80;
    std::string query;
    for (const auto& w : phrase) query += (zh || query.empty() ? "" : " ") + w;
    // The plain scan: the articles whose words hold the phrase's in a row. A Chinese text is
    // read as the dictionary's words cut it, since a word is not found across two.
    std::set<std::string> expected;
    for (std::size_t i = 0; i < articles.size(); ++i) {
      std::vector<std::string> seq;
      if (zh) {
        std::string joined;
        for (const auto& w : words[i]) joined += w;
        // The joined text is cut again, since neighbours can merge. For example, 学生 followed by 活动
        // joins as 学生活动, which the lexicon may keep as one word, so a query for 学生 does not expect
        // that article.
        seq = lexicon.Segment(joined);
      } else {
        seq = words[i];
      }
      std::vector<std::string> want = zh ? lexicon.Segment(query) : phrase;
      if (std::search(seq.begin(), seq.end(), want.begin(), want.end()) != seq.end())
        expected.insert(articles[i].key);
    }
    // The query is quoted so it is searched as a phrase, and 0 asks for all matches.
    const TAnswer a = searcher.Search("\"" + query + "\"", sources, 0);
    std::set<std::string> found;
    for (const auto& r : a.results) found.insert(r.headword);
    SCOPED_TRACE(query);
    // Only recall is checked: every expected key must be found, and extra results are allowed.
    for (const auto& key : expected) EXPECT_TRUE(found.count(key)) << key;
  }
}

TEST(FullTextTexts, PronunciationsAreNoWords) {
  // Blanks byte for byte, so that places in the text stay where they were.
  const std::string text = "hood /hʊd/ n. hood [ˈhʊd] and/or /twi:n/ a / b";
  const std::string blank = WithoutPronunciations(text);
  // Blanking works byte for byte. /hʊd/ takes 6 bytes because ʊ is two, [ˈhʊd] takes 8, and
  // /twi:n/ takes 7, while and/or and the spaced slash are left alone.
  ASSERT_EQ(blank.size(), text.size());
  EXPECT_EQ(blank, "hood " + std::string(6, ' ') + " n. hood " + std::string(8, ' ') + " and/or " +
                       std::string(7, ' ') + " a / b");
}

TEST(FullTextTexts, PlainTextAndBlocks) {
  // Tags are dropped, paragraphs end in a newline, entities are decoded (the hex reference becomes
  // UTF-8), and style content is discarded.
  EXPECT_EQ(PlainText("<p>a <b>look</b>ing</p><p>x &amp; y&#x4E2D;</p><style>p{}</style>"),
            "a looking\nx & y中");
  const auto blocks = EntryBlocks(Div("phon", "[x]") + Div("sense", "<S C=\"num\">2.</S> to go") +
                                  Div("ex", "Go <S C=\"pw\">now</S>!"));
  // The phon div yields no block, and the sense block's text loses its numbering span.
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[0].ordinal, 1u);
  EXPECT_EQ(blocks[0].text, "to go");
  EXPECT_EQ(blocks[1].text, "Go now!");
}

}  // namespace

namespace {

TEST_F(FullTextTest, TypingHoldsTheIndexingBeforeTheFileIsOpened) {
  const auto lexicon = TLexicon::Load(dir_.path() / "dict" / "fulltext" / "lexicon.txt");
  TIndexQueue queue(cache_, lexicon, kDefaultCacheBytes, false);
  // Typing before the list is set, and again every 50 ms for about a second, keeps the queue
  // holding the whole time.
  queue.Typing();
  queue.SetDictionaries({mdx_});
  for (int i = 0; i < 20; ++i) {
    queue.Typing();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // Not even the file's key index is built while the user types.
  std::error_code error;
  // When the keys folder is missing, is_empty sets error and returns false, so either an empty or
  // an absent folder passes.
  EXPECT_TRUE(fs::is_empty(cache_ / kKeysFolder, error) || error);
  EXPECT_EQ(queue.Status(mdx_).state, TIndexStatus::TState::Indexing);
  queue.Wait();
  EXPECT_EQ(queue.Status(mdx_).state, TIndexStatus::TState::Indexed);
  EXPECT_FALSE(fs::is_empty(cache_ / kKeysFolder));
}

TEST_F(FullTextTest, AStoppedDictionaryWaitsForTheUserAcrossShelfChanges) {
  TLibrary library(dir_.path() / "dict", cache_, kDefaultCacheBytes, false);
  TIndexQueue& queue = library.Queue();
  // Typing holds the indexing, so it is stopped while under way.
  queue.Typing();
  library.SetDictionaries({mdx_});
  // The loop keeps typing for up to 100 rounds of 20 ms until the file reports Indexing, so that
  // Stop lands while the build is under way.
  for (int i = 0; i < 100 && queue.Status(mdx_).state != TIndexStatus::TState::Indexing; ++i) {
    queue.Typing();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_EQ(queue.Status(mdx_).state, TIndexStatus::TState::Indexing);
  queue.Stop(mdx_);
  // stopped checks the full stopped state: no usable index, an incomplete index folder, and a
  // search that skips the file with a message.
  const auto stopped = [&] {
    queue.Wait();
    EXPECT_EQ(queue.Status(mdx_).state, TIndexStatus::TState::Stopped);
    EXPECT_TRUE(queue.IndexOf(mdx_).empty());
    EXPECT_FALSE(UserIndexState(queue.FolderOf(mdx_), mdx_).complete);
    // Searched as a dictionary not indexed yet.
    const TAnswer a = library.Search("holidays");
    EXPECT_FALSE(Headwords(a).count("Learner/beta"));
    EXPECT_NE(a.message.find("的全文索引已停止建立"), std::string::npos) << a.message;
  };
  stopped();
  // The same list again, and a list without it and with it: still stopped.
  library.SetDictionaries({mdx_});
  stopped();
  library.SetDictionaries({});
  library.SetDictionaries({mdx_});
  stopped();
  queue.Resume(mdx_);
  queue.Wait();
  EXPECT_EQ(queue.Status(mdx_).state, TIndexStatus::TState::Indexed);
  EXPECT_TRUE(Headwords(library.Search("holidays")).count("Learner/beta"));
  // Nothing left to stop once built.
  queue.Stop(mdx_);
  EXPECT_EQ(queue.Status(mdx_).state, TIndexStatus::TState::Indexed);
}

TEST_F(FullTextTest, TheCacheStaysWithinItsBound) {
  const auto lexicon = TLexicon::Load(dir_.path() / "dict" / "fulltext" / "lexicon.txt");
  // A dictionary no longer listed left its index behind.
  const fs::path gone = cache_ / "0123456789abcdef";
  fs::create_directories(gone);
  std::ofstream(gone / "big", std::ios::binary) << std::string(300000, 'x');
  {
    TIndexQueue queue(cache_, lexicon, 200000, false);
    queue.SetDictionaries({mdx_});
    queue.Wait();
    EXPECT_FALSE(fs::exists(gone));
    EXPECT_EQ(queue.Status(mdx_).state, TIndexStatus::TState::Indexed)
        << queue.Status(mdx_).message;
  }
  // Too small a bound for the dictionary itself: it is refused with a message, nothing is left.
  fs::remove_all(cache_);
  // A 1000-byte bound cannot hold even this small dictionary's index, so it fails and leaves no
  // building folder behind.
  TIndexQueue queue(cache_, lexicon, 1000, false);
  queue.SetDictionaries({mdx_});
  queue.Wait();
  const TIndexStatus s = queue.Status(mdx_);
  EXPECT_EQ(s.state, TIndexStatus::TState::Failed);
  EXPECT_NE(s.message.find("缓存的上限"), std::string::npos) << s.message;
  EXPECT_FALSE(fs::exists(queue.FolderOf(mdx_) / "building"));
}

}  // namespace
