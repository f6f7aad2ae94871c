/*
 * Tests reading MDict dictionaries through Open and TUserDictionary. It covers matching by case,
 * stripped keys and links, style-sheet markers, and resources found in .mdd parts by many
 * spellings of their names. It also covers the refusal of locked, unsupported, truncated or
 * damaged files, the on-disk index cache, and reading within a budget, with StarDict alongside for
 * the last. Every file is written by the tests' own writers into one scratch folder per process.
 * The shared fixtures are written once, on first use, and read by several tests. Reference
 * resolution and block opening are also tested directly.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/userdict/Fixtures.h"
#include "tests/userdict/MdictWriter.h"
#include "tests/userdict/StarDictWriter.h"
#include "userdict/MdictFormat.h"
#include "userdict/References.h"
#include "userdict/UserDictionary.h"

namespace userdict::test {
namespace {

namespace fs = std::filesystem;

fs::path Scratch() {
  // Built once per process: the folder is named after the process id and emptied first, so files
  // left by an earlier run with the same id cannot leak in.
  static const fs::path path = [] {
    const fs::path p =
        fs::temp_directory_path() / ("qinghe-mdict-test-" + std::to_string(::getpid()));
    fs::remove_all(p);
    fs::create_directories(p);
    return p;
  }();
  return path;
}

const std::vector<TFixture>& Fixtures() {
  // Written on the first call and shared by every later test, whatever order the tests run in.
  static const std::vector<TFixture> fixtures = WriteMdictFixtures(Scratch() / "fixtures");
  return fixtures;
}

std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> Htmls(const TUserDictionary& d, std::string_view word) {
  std::vector<std::string> out;
  // Each article becomes "headword|html", so one comparison checks both the headword shown and the
  // text, in the order the dictionary returns them.
  for (const auto& a : d.Articles(word)) out.push_back(a.headword + "|" + a.html);
  return out;
}

// These are the three fixtures written with the style sheet, whose "colour" article comes back
// with its markers replaced.
bool Styled(const fs::path& p) {
  const std::string name = p.filename().string();
  return name == "v20-zlib-utf8.mdx" || name == "v20-none-gbk.mdx" || name == "v12-zlib-utf8.mdx";
}

using Strings = std::vector<std::string>;

// Named and numeric references become their characters, and names match regardless of case, as
// &GT; shows. Some input is kept exactly as written: a number naming no valid character (a
// surrogate, zero, past the last code point, a bad digit), an unknown name, a missing semicolon
// and an overlong name.
TEST(References, ResolveNamedAndNumericOnesAndKeepWhatNamesNoCharacter) {
  const struct {
    const char* text;
    const char* resolved;
  } cases[] = {
      {"a&amp;b &lt;&GT; &quot;&apos;", "a&b <> \"'"},
      {"caf&#233; caf&#xE9; &#X4E2D;", "café café 中"},
      {"x&#35;1.wav", "x#1.wav"},
      // Not a character, or not a reference at all.
      {"&nbsp; &bogus; &#xD800; &#0; &#x110000; &#12a;",
       "&nbsp; &bogus; &#xD800; &#0; &#x110000; &#12a;"},
      {"a & b &amp", "a & b &amp"},
      {"&averyverylongname;", "&averyverylongname;"},
  };
  for (const auto& c : cases) EXPECT_EQ(ResolveReferences(c.text), c.resolved) << c.text;
}

TEST(Mdict, EveryFixtureGivesItsArticlesMatchedAsTheFileSays) {
  // The seven .mdx variants plus the two-part set, each holding the nine entries of the shared
  // word list.
  ASSERT_EQ(Fixtures().size(), 8u);
  for (const auto& f : Fixtures()) {
    SCOPED_TRACE(f.file.filename().string());
    const auto d = Open(f.file);
    EXPECT_EQ(d->Format(), TFormat::MDict);
    EXPECT_EQ(d->HeadwordCount(), 9u);
    // Only the two-part set has its own title; the others are titled "Test " followed by the
    // fixture name.
    EXPECT_NE(d->Title().find(f.file.stem().string() == "Parts" ? "Parts" : "Test "),
              std::string::npos);
    for (const auto& word : f.words) EXPECT_FALSE(d->Articles(word).empty()) << word;
    const std::string colour =
        Styled(f.file) ? "<span class=\"hw\">colour</span><span class=\"zh\">顏色</span>"
                       : "`1`colour`2`顏色";
    // Look-ups ignore case and a trailing space, so "APPLE " finds both entries in file order.
    // "color" is a link, shown under its own headword with its target's text. The "\r\n" ending
    // cherry's record is dropped. An unknown or empty word gives nothing.
    const struct {
      std::string word;
      Strings want;
    } cases[] = {
        {"apple", {"apple|<b>apple</b> 苹果", "Apple|<b>Apple</b> 苹果公司"}},
        {"APPLE ", {"apple|<b>apple</b> 苹果", "Apple|<b>Apple</b> 苹果公司"}},
        {"cherry", {"cherry|cherry 櫻桃"}},
        {"color", {"color|" + colour}},
        {"colour", {"colour|" + colour}},
        {"中文", {"中文|<p>Chinese 中文</p>"}},
        {"zebra", {"zebra|<p>zebra 斑馬</p>"}},
        {"durian", {}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(Htmls(*d, c.word), c.want) << c.word;
  }
}

TEST(Mdict, ResourcesComeFromTheMddPartsByAnyFormOfTheirName) {
  // The first 16 bytes of the picture the fixtures wrote; its full length is 29.
  const std::string png = std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
  for (const auto& f : Fixtures()) {
    if (f.resources.empty()) continue;
    SCOPED_TRACE(f.file.filename().string());
    const auto d = Open(f.file);
    for (const auto& name : f.resources) EXPECT_TRUE(d->Resource(name)) << name;
    // Either slash direction, a leading slash or "./", any case, percent escapes and a file URL
    // must all reach the one stored picture.
    for (const char* name : {"img/pic.png", "/img/pic.png", "\\img\\pic.png", "IMG\\Pic.PNG",
                             "img%2Fpic%2epng", "./img/pic.png", "file:///img/pic.png"}) {
      const auto got = d->Resource(name);
      ASSERT_TRUE(got) << name;
      EXPECT_EQ(got->substr(0, png.size()), png) << name;
      EXPECT_EQ(got->size(), 29u) << name;
    }
    const auto sound = d->Resource("sound://hello.spx");
    ASSERT_TRUE(sound);
    EXPECT_EQ(*sound, std::string("Speex   \0\x01\x02\x03 sound", 18));
    EXPECT_FALSE(d->Resource("img/none.png"));
    EXPECT_FALSE(d->Resource(""));
  }
  // An .mdx with no .mdd beside it serves no resources; the file exists because Fixtures() was
  // called above.
  EXPECT_FALSE(Open(Scratch() / "fixtures" / "v20-lzo-utf16.mdx")->Resource("img/pic.png"));
}

// Writes under the scratch "own" folder; a later write with the same name replaces the file.
fs::path Write(const std::string& name, const TMdictLayout& layout,
               const std::vector<TMdictEntry>& entries) {
  const fs::path p = Scratch() / "own" / name;
  WriteFile(p, WriteMdict(layout, entries));
  return p;
}

TEST(Mdict, CaseAndStrippedKeysFollowTheHeader) {
  const std::vector<TMdictEntry> entries = {
      {"Ice-Cream", "frozen"}, {"ice cream", "two words"}, {"US", "country"}, {"us", "we"}};
  TMdictLayout plain;
  TMdictLayout strip;
  strip.attributes = "StripKey=\"Yes\"";
  TMdictLayout cased;
  cased.caseSensitive = true;
  // Without StripKey, case is ignored but punctuation is not. With StripKey="Yes", hyphens,
  // spaces, underscores and "!" are skipped, so both ice-cream entries match. With
  // KeyCaseSensitive, only the exact case matches.
  const struct {
    const char* name;
    TMdictLayout layout;
    std::string word;
    Strings want;
  } cases[] = {
      {"plain.mdx", plain, "ice-cream", {"Ice-Cream|frozen"}},
      {"plain.mdx", plain, "icecream", {}},
      {"plain.mdx", plain, "us", {"US|country", "us|we"}},
      {"strip.mdx", strip, "icecream", {"Ice-Cream|frozen", "ice cream|two words"}},
      {"strip.mdx", strip, "ICE_CREAM!", {"Ice-Cream|frozen", "ice cream|two words"}},
      {"cased.mdx", cased, "US", {"US|country"}},
      {"cased.mdx", cased, "us", {"us|we"}},
      {"cased.mdx", cased, "Us", {}},
  };
  for (const auto& c : cases) {
    // The file of each name is rewritten for every case, so each case opens the layout it names.
    const auto d = Open(Write(c.name, c.layout, entries));
    EXPECT_EQ(Htmls(*d, c.word), c.want) << c.name << " " << c.word;
  }
}

TEST(Mdict, LinksAreFollowedAFewStepsAndNeverInACircle) {
  const auto d = Open(Write("links.mdx", {},
                            {{"a", "@@@LINK=b"},
                             {"b", "@@@LINK=c\r\n"},
                             {"c", "the end"},
                             {"loop", "@@@LINK=loop2"},
                             {"loop2", "@@@LINK=loop"},
                             {"nowhere", "@@@LINK=missing"},
                             {"far0", "@@@LINK=far1"},
                             {"far1", "@@@LINK=far2"},
                             {"far2", "@@@LINK=far3"},
                             {"far3", "@@@LINK=far4"},
                             {"far4", "@@@LINK=far5"},
                             {"far5", "@@@LINK=far6"},
                             {"far6", "@@@LINK=far7"},
                             {"far7", "@@@LINK=far8"},
                             {"far8", "@@@LINK=far9"},
                             {"far9", "too far"}}));
  // "a" reaches "c" through two links, and the "\r\n" after b's link does not stop it.
  EXPECT_EQ(Htmls(*d, "a"), Strings{"a|the end"});
  // A two-link circle and a link to a missing key both give no article rather than the link text.
  EXPECT_EQ(Htmls(*d, "loop"), Strings{});
  EXPECT_EQ(Htmls(*d, "nowhere"), Strings{});
  // "far0" needs nine links to reach text and gets nothing, while "far2" needs seven and gets
  // there, so the limit lies between the two.
  EXPECT_EQ(Htmls(*d, "far0"), Strings{});
  EXPECT_EQ(Htmls(*d, "far2"), Strings{"far2|too far"});
}

// Worked example: "`1`a`12`b" becomes "<b>a</b>[b]", each marker's closing text going before the
// next marker or at the end. An unknown, unterminated or over-long marker stays as text.
TEST(Mdict, StyleSheetMarkersAreReplaced) {
  const std::map<int, std::pair<std::string, std::string>> sheet = {{1, {"<b>", "</b>"}},
                                                                    {12, {"[", "]"}}};
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"plain", "plain"},           {"`1`a`12`b", "<b>a</b>[b]"}, {"x `1`a", "x <b>a</b>"},
      {"`3`a`1`b", "`3`a<b>b</b>"}, {"`1``1`", "<b></b><b></b>"}, {"a ` b `1", "a ` b `1"},
      {"`123456`", "`123456`"},
  };
  for (const auto& c : cases) EXPECT_EQ(mdict::ApplyStyles(c.in, sheet), c.out) << c.in;
}

TEST(Mdict, RefusedFilesSayWhichAndWhy) {
  TMdictLayout locked;
  locked.encrypted = 1;
  TMdictLayout v3;
  v3.version = "3.0";
  TMdictLayout mdd;
  mdd.mdd = true;
  TMdictLayout klingon;
  klingon.encoding = "UTF-8";
  // Encrypted="1", a 3.0 version and a .mdd opened as the .mdx must each be refused, with a
  // message that holds both the path and the reason text listed.
  const struct {
    const char* name;
    TMdictLayout layout;
    const char* why;
  } cases[] = {
      {"locked.mdx", locked, "购买者"},
      {"v3.mdx", v3, "3.0"},
      {"resources.mdx", mdd, ".mdd"},
  };
  for (const auto& c : cases) {
    const fs::path p = Write(c.name, c.layout, {{"a", "b"}});
    try {
      Open(p);
      ADD_FAILURE() << c.name;
    } catch (const EUserDictionary& e) {
      EXPECT_NE(std::string(e.what()).find(p.string()), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.why), std::string::npos) << e.what();
    }
  }
  // An encoding no one knows, written over the header's own.
  std::string bytes = WriteMdict(klingon, {{"a", "b"}});
  // The header is UTF-16, so "UTF-8" is found in that form and replaced by five other characters
  // of the same byte length; every size in the file stays as it was.
  const std::string from = std::string("U\0T\0F\0-\0008\0", 10);
  bytes.replace(bytes.find(from), from.size(), std::string("K\0L\0I\0N\0G\0", 10));
  WriteFile(Scratch() / "own" / "klingon.mdx", bytes);
  EXPECT_THROW(Open(Scratch() / "own" / "klingon.mdx"), EUserDictionary);
}

// Opens bytes as a .mdx and reads everything it holds: it must be refused or read, nothing else.
void Survives(const std::string& bytes, const fs::path& as) {
  WriteFile(as, bytes);
  try {
    const auto d = Open(as);
    for (const char* word : {"apple", "color", "中文", "zebra", "cherry"}) d->Articles(word);
  } catch (const EUserDictionary& refused) {
    // Any other exception escapes and fails the test, and a refusal must still name the file.
    EXPECT_NE(std::string(refused.what()).find(as.filename().string()), std::string::npos)
        << refused.what();
  }
}

TEST(Mdict, TruncatedFilesAreRefusedAtEveryLength) {
  for (const char* name : {"v20-zlib-utf8.mdx", "v12-lzo-gbk.mdx", "v20-lzo-utf16.mdx"}) {
    const std::string whole = Read(Scratch() / "fixtures" / name);
    // Every prefix, from no bytes up to all but the last, must be refused.
    for (std::size_t n = 0; n < whole.size(); ++n) {
      const fs::path p = Scratch() / "cut" / name;
      WriteFile(p, whole.substr(0, n));
      EXPECT_THROW(Open(p), EUserDictionary) << name << " cut at " << n;
    }
  }
}

TEST(Mdict, DamagedBytesAnywhereAreHarmless) {
  for (const char* name : {"v20-zlib-utf8.mdx", "v20-none-gbk.mdx", "v12-none-utf16.mdx"}) {
    const std::string whole = Read(Scratch() / "fixtures" / name);
    for (std::size_t i = 0; i < whole.size(); ++i) {
      // Each byte is set to 0xFF and then to 0x00, so there are two openings per byte of the file.
      for (const unsigned char value : {0xFFu, 0x00u}) {
        std::string damaged = whole;
        damaged[i] = static_cast<char>(value);
        Survives(damaged, Scratch() / "damaged" / name);
      }
    }
  }
}

TEST(Mdict, BlocksClaimingHugeSizesAreRefused) {
  // The first four bytes are the little-endian block type as the writer puts it, with 2 for zlib
  // and 0 for stored. The next four are a zero checksum.
  std::string zlibBlock = std::string("\2\0\0\0\0\0\0\0", 8) + std::string(20, 'x');
  std::string stored = std::string("\0\0\0\0\0\0\0\0", 8) + "abc";
  // Each claimed unpacked size must be refused, from 2^40 down to 10 MiB, including 64 MiB plus
  // one.
  for (const std::uint64_t size : {1ull << 40, 64ull << 20 | 1, 10ull << 20}) {
    EXPECT_THROW(mdict::OpenBlock(zlibBlock, size), mdict::EFormat) << size;
  }
  // A stored block of three data bytes said to unpack to four is refused, and so is the unknown
  // type 7.
  EXPECT_THROW(mdict::OpenBlock(stored, 4), mdict::EFormat);
  EXPECT_THROW(mdict::OpenBlock(std::string("\7\0\0\0\0\0\0\0x", 9), 1), mdict::EFormat);
}

TEST(Mdict, RecordingsAreFoundByTheNamesTheirLinksUse) {
  const fs::path mdx = Write("sounds.mdx", {}, {{"plant", "p"}});
  TMdictLayout layout;
  layout.mdd = true;
  WriteFile(Scratch() / "own" / "sounds.mdd", WriteMdict(layout, {{"\\100%41.mp3", "C"},
                                                                  {"\\_plant#_uss_1.mp3", "A"},
                                                                  {"\\uk\\plant.spx", "B"}}));
  const auto d = Open(mdx);
  // The stored names hold "#" and a literal "%41". So "_plant%23_uss_1.mp3" decodes to the "#"
  // name, "100%41.mp3" matches as written, and "100%2541.mp3" decodes to it.
  const struct {
    const char* name;
    std::optional<std::string> bytes;
  } cases[] = {
      {"_plant%23_uss_1.mp3", "A"},
      {"_plant#_uss_1.mp3", "A"},
      {"sound://_plant%23_uss_1.mp3", "A"},
      {"uk/plant.spx", "B"},
      {"uk\\plant.spx", "B"},
      {"uk%2Fplant.spx", "B"},
      {"100%41.mp3", "C"},
      {"100%2541.mp3", "C"},
      {"_plant%23_uss_2.mp3", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(d->Resource(c.name), c.bytes) << c.name;
}

TEST(Mdict, TheCacheIsUsedWhileTheFileIsUnchangedAndRebuiltWhenItChanges) {
  const fs::path cache = Scratch() / "cache";
  const fs::path mdx = Write("cached.mdx", {}, {{"word", "first"}});
  WriteFile(Scratch() / "own" / "cached.mdd", WriteMdict(
                                                  [] {
                                                    TMdictLayout s;
                                                    s.mdd = true;
                                                    return s;
                                                  }(),
                                                  {{"\\a.png", "A"}}));
  // The first opening with a cache folder builds an index there for the .mdx and one for its .mdd.
  EXPECT_EQ(Htmls(*Open(mdx, {cache}), "word"), Strings{"word|first"});
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(cache)) files.push_back(e.path());
  ASSERT_EQ(files.size(), 2u);  // the .mdx's and the .mdd's, no temporary left
  for (const auto& f : files) EXPECT_EQ(f.extension(), ".mdict-index");

  // Served from the cache: the same answers.
  auto d = Open(mdx, {cache});
  EXPECT_EQ(Htmls(*d, "word"), Strings{"word|first"});
  EXPECT_EQ(d->Resource("a.png"), std::optional<std::string>("A"));

  // The file changes (size and time): the cache is rebuilt.
  WriteFile(mdx, WriteMdict({}, {{"other", "second"}, {"word", "third"}}));
  // The time is pushed five seconds on so that it differs even where file times are coarse.
  fs::last_write_time(mdx, fs::last_write_time(mdx) + std::chrono::seconds(5));
  EXPECT_EQ(Htmls(*Open(mdx, {cache}), "word"), Strings{"word|third"});

  // A cache damaged by someone else is rebuilt rather than trusted.
  for (const auto& e : fs::directory_iterator(cache)) {
    std::string bytes = Read(e.path());
    // Every seventh byte from offset 64 on is overwritten, in both index files.
    for (std::size_t i = 64; i < bytes.size(); i += 7) bytes[i] = '\xFF';
    WriteFile(e.path(), bytes);
  }
  EXPECT_EQ(Htmls(*Open(mdx, {cache}), "word"), Strings{"word|third"});
  EXPECT_EQ(Open(mdx, {cache})->Resource("a.png"), std::optional<std::string>("A"));
}

TEST(Mdict, WithItsCacheAnOpeningReadsNoKeyBlock) {
  const fs::path cache = Scratch() / "cache3";
  TMdictLayout layout;
  layout.pack = TPack::None;
  const fs::path mdx = Write("keys-unread.mdx", layout, {{"alpha", "one"}, {"beta", "two"}});
  Open(mdx, {cache});
  // The key blocks (stored, so their keys show) made unreadable; size and time kept.
  std::string bytes = Read(mdx);
  const auto time = fs::last_write_time(mdx);
  const std::size_t key = bytes.rfind("alpha");
  ASSERT_NE(key, std::string::npos);
  // With stored blocks, a key block is a 4-byte type and a 4-byte checksum, then for each key an
  // 8-byte record offset and the key. So 16 bytes before "alpha" is the block's start, and the 20
  // bytes overwritten cover its type, checksum, offset and four letters.
  bytes.replace(key - 16, 20, std::string(20, '\xFF'));
  WriteFile(mdx, bytes);
  // The old time is restored and the size never changed, so the cache still counts as matching the
  // file.
  fs::last_write_time(mdx, time);
  EXPECT_EQ(Htmls(*Open(mdx, {cache}), "beta"), Strings{"beta|two"});
  // Without the cache the damaged key block must be read, and the opening is refused.
  EXPECT_THROW(Open(mdx), EUserDictionary);
}

TEST(Mdict, TheUsersFilesAreNeverWritten) {
  const fs::path mdx = Write("untouched.mdx", {}, {{"w", "x"}});
  const std::string before = Read(mdx);
  const auto time = fs::last_write_time(mdx);
  // The first opening builds the cache and the second reads from it.
  Open(mdx, {Scratch() / "cache2"})->Articles("w");
  Open(mdx, {Scratch() / "cache2"})->Articles("w");
  EXPECT_EQ(Read(mdx), before);
  EXPECT_EQ(fs::last_write_time(mdx), time);
  for (const auto& e : fs::directory_iterator(mdx.parent_path())) {
    EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos);
  }
}

// The interface thread asks with a budget: a large block or chunk not opened yet is left for
// a thread that may wait, one at hand is read at once, and a word with no entry costs nothing.
TEST(ReadBudget, OnlyWhatIsAtHandOrCheapIsReadWithinABudget) {
  const std::string large(200'000, 'x');  // four chunks: all kept once read
  TMdictLayout layout;
  // A 100,000-byte limit makes the 200,000-byte record fill a record block alone, and "small" goes
  // in a second block.
  layout.recordBytesPerBlock = 100'000;
  TStarDictOptions stardict;
  stardict.dictDz = true;
  // 60,000-byte chunks: 200,000 bytes span four, the last holding 20,000.
  stardict.chunkLength = 60'000;
  stardict.sametypesequence = "m";
  const fs::path folder = Scratch() / "budget";
  const std::vector<std::pair<const char*, fs::path>> files = {
      {"MDict", Write("budget.mdx", layout, {{"large", large}, {"small", "tiny"}})},
      {"StarDict",
       WriteStarDict(folder, "budget",
                     {{"large", {{'m', large}}, {}}, {"small", {{'m', "tiny"}}, {}}}, stardict)},
  };
  for (const auto& [format, file] : files) {
    SCOPED_TRACE(format);
    const auto d = Open(file);
    const std::vector<TArticle> whole = d->Articles("large");
    ASSERT_EQ(whole.size(), 1u);
    const auto again = Open(file);
    // This fresh opening has not read the large article yet, and 64 << 10 = 65,536 bytes is less
    // than its 200,000, so no answer comes back.
    EXPECT_FALSE(again->ArticlesWithin("large", 64 << 10).has_value());
    // A word with no entry is answered at once, even with a zero budget, by an empty list.
    const auto missing = again->ArticlesWithin("missing", 0);
    ASSERT_TRUE(missing.has_value());
    EXPECT_TRUE(missing->empty());
    const auto small = again->ArticlesWithin("small", 64 << 10);
    ASSERT_TRUE(small.has_value());
    ASSERT_EQ(small->size(), 1u);
    EXPECT_NE(small->front().html.find("tiny"), std::string::npos);
    // Once read in full, the same look-up is at hand.
    EXPECT_EQ(again->Articles("large").front().html, whole.front().html);
    // After the full read the large article is at hand, so even a zero budget now gets it.
    const auto atHand = again->ArticlesWithin("large", 0);
    ASSERT_TRUE(atHand.has_value());
    ASSERT_EQ(atHand->size(), 1u);
    EXPECT_EQ(atHand->front().html, whole.front().html);
  }
}

}  // namespace
}  // namespace userdict::test
