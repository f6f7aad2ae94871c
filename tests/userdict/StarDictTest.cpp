// The StarDict reader over files written by the tests, Debian's dictzip and a real dictionary.

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <functional>
#include <map>

#include "tests/support/TempDir.h"
#include "tests/userdict/Fixtures.h"
#include "tests/userdict/StarDictWriter.h"
#include "userdict/Dictzip.h"
#include "userdict/References.h"
#include "userdict/StarDictFormat.h"
#include "userdict/UserDictionary.h"

namespace {

using namespace userdict;
using namespace userdict::test;
namespace fs = std::filesystem;

// Each test gets its own temporary folder, and SetUp writes every fixture dictionary into it, so
// damage done by one test never reaches another.
class StarDictTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Fixtures are keyed by the stem of each written file, so a file plain.ifo is found as
    // "plain".
    for (auto& f : WriteStarDictFixtures(dir_.path())) fixtures_[f.file.stem().string()] = f.file;
  }
  // std::map::at throws std::out_of_range for a name no fixture was written under.
  fs::path Ifo(const std::string& name) { return fixtures_.at(name); }

  testsupport::TempWorkDir dir_;
  std::map<std::string, fs::path> fixtures_;
};

// Keeps the articles' order, so comparing against an expected list checks the returned order as
// well as the words.
std::vector<std::string> Headwords(const std::vector<TArticle>& articles) {
  std::vector<std::string> words;
  for (const auto& a : articles) words.push_back(a.headword);
  return words;
}

// Maps each regular file under the folder, subfolders included, to its bytes. The damage test
// compares two of these to catch writes by the reader, and replays one to undo its damage.
std::map<fs::path, std::string> Snapshot(const fs::path& folder) {
  std::map<fs::path, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(folder))
    if (e.is_regular_file()) files[e.path()] = ReadFile(e.path());
  return files;
}

// Each case names a fixture, the word looked up, the headwords expected in order, and pieces that
// must appear in the first article's HTML. "apple" and "APPLE" show that a headword spelled
// exactly as asked comes before its case-folded matches. "bank" returns both entries with that
// headword. "financial institution", "apples", "银号" and "earth" reach their articles only through
// synonyms.
TEST_F(StarDictTest, FindsWordsCaseFoldedAndThroughSynonymsInEveryForm) {
  const struct {
    const char* fixture;
    const char* word;
    std::vector<std::string> headwords;
    std::vector<std::string> html;  // in the first article
  } cases[] = {
      {"plain",
       "apple",
       {"apple", "Apple"},
       {"<div class=\"sd-m\">a round fruit<br>red or green</div>"}},
      {"plain", "APPLE", {"Apple", "apple"}, {"a maker of computers"}},
      {"plain", "bank", {"bank", "bank"}, {"the land beside a river"}},
      {"plain", "financial institution", {"bank"}, {"keeps money &amp; lends it &lt;safely&gt;"}},
      {"plain", "apples", {"apple"}, {"a round fruit"}},
      {"plain", "银号", {"银行"}, {"bank（金融机构）"}},
      {"plain", "Café", {"café"}, {"a small restaurant"}},
      {"plain", "CAFÉ", {}, {}},  // only ASCII letters fold
      {"plain", "pear", {}, {}},
      {"compressed",
       "hello",
       {"hello"},
       {"<div class=\"sd-t\">[həˈləʊ]</div><div class=\"sd-m\">a greeting<br>你好</div>"}},
      {"compressed", "long", {"long"}, {"line 0 of", "line 11 of a long article<br></div>"}},
      {"compressed", "earth", {"world"}, {"the earth"}},
      {"compressed", "zulu", {"Zulu"}, {"spelling alphabet"}},
      {"typed64",
       "mix",
       {"mix"},
       {"<div class=\"sd-t\">[mɪks]</div><div class=\"sd-y\">ミックス</div>",
        "<div class=\"sd-m\">plain &lt;text&gt;</div>",
        "<div class=\"sd-g\"><b>bold</b> and <span style=\"color:#c00;\">red</span></div>",
        "<div class=\"sd-h\"><p>an <i>HTML</i> part, see <a "
        "href=\"bword://picture\">picture</a></p></div>",
        "<div class=\"sd-x\"><b class=\"xdxf-k\">mix</b><br><i class=\"xdxf-abr\">v.</i> "
        "mischen</div>"}},
      {"typed64", "noise", {"sound"}, {"<div class=\"sd-m\">has a sound</div>"}},
      {"typed64",
       "picture",
       {"picture"},
       {"<img src=\"pic.png\">", "<div class=\"sd-r\"><img src=\"img/dot.png\"></div>"}},
      {"xdxf",
       "ran",
       {"run"},
       {"[<span class=\"xdxf-tr\">rʌn</span>]", "<span class=\"xdxf-ex\">run &amp; jump</span>",
        "<span style=\"color:red\">note</span>", "see <a href=\"bword://walk\">walk</a>"}},
  };
  // One reader per fixture, opened on its first case and kept for the rest, so later cases also
  // exercise repeated lookups on an already open dictionary.
  std::map<std::string, std::unique_ptr<TUserDictionary>> open;
  for (const auto& c : cases) {
    auto& d = open[c.fixture];
    if (!d) d = Open(Ifo(c.fixture));
    const auto articles = d->Articles(c.word);
    EXPECT_EQ(Headwords(articles), c.headwords) << c.fixture << " " << c.word;
    for (const auto& part : c.html) {
      // Stops the test before articles[0] is read when a case expects HTML but nothing was found.
      ASSERT_FALSE(articles.empty());
      EXPECT_NE(articles[0].html.find(part), std::string::npos)
          << c.word << ": " << part << "\n in " << articles[0].html;
    }
    // True for every word except "mix"; for "mix", the first article must not contain the bytes
    // RIFF.
    EXPECT_TRUE(c.word != std::string("mix") || articles[0].html.find("RIFF") == std::string::npos);
  }
  EXPECT_EQ(open["plain"]->Title(), "Plain 平装");
  // Seven, the same number that the wordcount=7 line edited by the damage test holds.
  EXPECT_EQ(open["plain"]->HeadwordCount(), 7u);
  EXPECT_EQ(open["typed64"]->Format(), TFormat::StarDict);
  // File gives back the path that Open was given.
  EXPECT_EQ(open["typed64"]->File(), Ifo("typed64"));
  // "sound" is also a headword of its own, besides being the target of the synonym "noise".
  EXPECT_EQ(Headwords(open["typed64"]->Articles("sound")), std::vector<std::string>{"sound"});
  EXPECT_EQ(open["typed64"]->Articles("sound")[0].html.find("RIFF"), std::string::npos);
}

// Names are matched against files in the res folder beside the .ifo. A leading slash or backslash
// is dropped, case is ignored, and %2F and backslashes act as separators; "." and repeated
// separators are ignored. A folder, a missing file, the empty name and any ".." all give nullopt;
// this includes a ".." that stays inside res and the %2e%2e spelling.
TEST_F(StarDictTest, ResourcesComeFromResFolderAndNeverFromOutsideIt) {
  const auto d = Open(Ifo("typed64"));
  const struct {
    const char* name;
    std::optional<std::string> bytes;
  } cases[] = {
      {"pic.png", TinyPng(0xff)},
      {"/pic.png", TinyPng(0xff)},
      {"\\pic.png", TinyPng(0xff)},
      {"PIC.PNG", TinyPng(0xff)},
      {"img/dot.png", TinyPng(0x10)},
      {"img%2Fdot.png", TinyPng(0x10)},
      {"img\\dot.png", TinyPng(0x10)},
      {"./img//dot.png", TinyPng(0x10)},
      {"img", std::nullopt},
      {"missing.png", std::nullopt},
      {"../typed64.ifo", std::nullopt},
      {"img/../pic.png", std::nullopt},
      {"%2e%2e/typed64.ifo", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(d->Resource(c.name), c.bytes) << c.name;
  // A link inside res/ that leads out of it.
  fs::create_symlink(Ifo("typed64"), Ifo("typed64").parent_path() / "res" / "out.png");
  // The link sits inside res but resolves to the .ifo, and it is still refused.
  EXPECT_EQ(d->Resource("out.png"), std::nullopt);
  // plain was written without resources, so it has no res folder to look in.
  EXPECT_EQ(Open(Ifo("plain"))->Resource("pic.png"), std::nullopt);
}

// Builds by hand a dictionary whose .idx lists "zeta" before "Alpha", the reverse of StarDictLess
// order, and checks that both words are still found.
TEST_F(StarDictTest, IndexOutOfOrderStillFindsItsWords) {
  const fs::path folder = dir_.path() / "unordered";
  // One .dict with no separators: "the last" is bytes 0 to 7 and "the first" is bytes 8 to 16.
  const std::string dict = std::string("the last") + "the first";
  // Each record is the word, a NUL, then a 32-bit big-endian offset and size: zeta at 0 with 8
  // bytes, Alpha at 8 with 9. The index is 5 + 8 + 6 + 8 = 27 bytes, which idxfilesize must state.
  const std::string idx = std::string("zeta") + '\0' + Be32Bytes(0) + Be32Bytes(8) + "Alpha" +
                          '\0' + Be32Bytes(8) + Be32Bytes(9);
  WriteFile(folder / "u.dict", dict);
  WriteFile(folder / "u.idx", idx);
  // sametypesequence=m means the .dict holds bare text with no type byte, and the size in the .idx
  // alone ends each article.
  WriteFile(folder / "u.ifo",
            "StarDict's dict ifo file\nversion=2.4.2\nbookname=U\nwordcount=2\n"
            "idxfilesize=" +
                std::to_string(idx.size()) + "\nsametypesequence=m\n");
  const auto d = Open(folder / "u.ifo");
  ASSERT_EQ(d->Articles("alpha").size(), 1u);
  EXPECT_EQ(d->Articles("alpha")[0].html, "<div class=\"sd-m\">the first</div>");
  // ZETA folds to the stored zeta.
  EXPECT_EQ(Headwords(d->Articles("ZETA")), std::vector<std::string>{"zeta"});
}

TEST(Dictzip, ReadsRangesOfWhatDebiansDictzipWrote) {
  // DICTZIP_PROGRAM is empty when no dictzip program was found for the build.
  if (std::string(DICTZIP_PROGRAM).empty()) GTEST_SKIP() << "dictzip is not installed";
  testsupport::TempWorkDir dir;
  std::string text;
  // Grows the text to at least 300000 bytes; the multiplier and modulus scatter the numbers so
  // that lines differ.
  for (int i = 0; text.size() < 300000; ++i)
    text += "entry " + std::to_string(i * 7919 % 100003) + " 词条\n";
  WriteFile("data.dict", text);
  // The program writes data.dict.dz, which is read back below; a nonzero exit status fails the
  // test at once.
  ASSERT_EQ(std::system((std::string(DICTZIP_PROGRAM) + " data.dict").c_str()), 0);
  TFileSource source("data.dict.dz");
  TDictzip dz(source);
  EXPECT_EQ(dz.Size(), text.size());
  // Ranges cover the start, a single byte, the last five bytes, 70000 bytes and the whole text.
  // The 70000-byte range must span at least two chunks, because a dictzip chunk length is a 16-bit
  // field.
  const std::pair<std::uint64_t, std::size_t> ranges[] = {
      {0, 10}, {58000, 4000}, {57999, 1}, {text.size() - 5, 5}, {123456, 70000}, {0, text.size()}};
  for (const auto& [offset, size] : ranges)
    EXPECT_EQ(dz.Read(offset, size), text.substr(offset, size)) << offset;
  // A range running one byte past the end throws instead of returning the bytes that exist.
  EXPECT_THROW(dz.Read(text.size() - 1, 2), EUserDictionary);
}

// Checks that the test writer's dictzip output is also a plain gzip file: zlib, told by 16 +
// MAX_WBITS to expect a gzip wrapper, must inflate it whole and verify its trailer.
TEST(Dictzip, OurWriterMakesGzipThatInflatesWhole) {
  const std::string text =
      "dictzip chunks of a few bytes, flushed one by one: " + std::string(500, 'x');
  const std::string dz = Dictzip(text, 37);
  std::string out(text.size() + 10, '\0');
  z_stream z{};
  inflateInit2(&z, 16 + MAX_WBITS);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(dz.data()));
  z.avail_in = static_cast<uInt>(dz.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  // Z_STREAM_END from one call means the chunks, each flushed separately, still form a single
  // finished deflate stream.
  EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(z.total_out);
  inflateEnd(&z);
  EXPECT_EQ(out, text);
  TMemorySource source(dz);
  TDictzip reader(source);
  // With 37-byte chunks, bytes 30 to 129 lie in chunks 0 to 3, so this read joins four chunks.
  EXPECT_EQ(reader.Read(30, 100), text.substr(30, 100));
}

TEST(Dictzip, ReadsTheSameBytesWhicheverChunksWereReadBefore) {
  std::string text;
  // At least 2000 bytes: enough for the read {1990, 10} and for 40 chunks of 50 bytes.
  for (int i = 0; text.size() < 2000; ++i) text += std::to_string(i * 31 % 997) + ",";
  const std::string dz = Dictzip(text, 50);
  TMemorySource source(dz);
  TDictzip reader(source);
  // Back and forth over a few chunks, then across many, then back to the first ones: chunks
  // read again, chunks let go of and chunks read anew give the same bytes.
  const std::pair<std::uint64_t, std::size_t> ranges[] = {
      {0, 20},   {120, 10}, {5, 40},    {130, 30},  {260, 5},  {410, 60}, {600, 7},
      {990, 90}, {10, 10},  {125, 200}, {1500, 3},  {0, 1},    {140, 1},  {1990, 10},
      {45, 10},  {600, 7},  {0, 2000},  {1200, 50}, {130, 30}, {49, 2}};
  for (const auto& [offset, size] : ranges)
    EXPECT_EQ(reader.Read(offset, size), text.substr(offset, size)) << offset;
}

// Replaces the bytes of a file at pos (negative: from the end) or cuts it there.
void Patch(const fs::path& file, long pos, std::string_view bytes) {
  std::string s = ReadFile(file);
  // A negative pos counts from the end: -4 on a 100-byte file patches bytes 96 to 99.
  const auto at = static_cast<std::size_t>(pos < 0 ? static_cast<long>(s.size()) + pos : pos);
  // Overwrites bytes.size() bytes in place, so the file keeps its length while the patch lies
  // inside it.
  s.replace(at, bytes.size(), bytes);
  WriteFile(file, s);
}
void Cut(const fs::path& file, long drop) {
  std::string s = ReadFile(file);
  // Drops the last drop bytes.
  s.resize(s.size() - static_cast<std::size_t>(drop));
  WriteFile(file, s);
}
void Replace(const fs::path& file, std::string_view from, std::string_view to) {
  std::string s = ReadFile(file);
  // Only the first occurrence is replaced. If from is absent, find gives npos and replace throws
  // std::out_of_range.
  s.replace(s.find(from), from.size(), to);
  WriteFile(file, s);
}

// Each case damages one fixture and expects Open, or a lookup after it, to throw EUserDictionary
// naming a file. In the compressed .dict.dz, the gzip header takes bytes 0 to 9, XLEN bytes 10 and
// 11, and the RA id and length bytes 12 to 15. So the chunk table's version, chunk length, count
// and first size sit at 16, 18, 20 and 22, as the test writer's Dictzip lays them out; byte 3 is
// the flag byte.
TEST_F(StarDictTest, DamagedFilesAreRefusedNamingTheFile) {
  // Among the .idx and .dict cases, 0x7fffffff overwrites the last entry's size, 0xff is a byte
  // never valid in UTF-8, and "\xc3(" is a lead byte followed by a character that cannot continue
  // it.
  const struct {
    const char* fixture;
    // This is not always the file damaged: a wordcount of 8 against 7 entries is blamed on the
    // .idx, and a missing .dict on the .ifo.
    const char* file;  // the file the message names
    // Receives the fixture's path without its extension and appends each suffix itself.
    std::function<void(const fs::path& base)> damage;
  } cases[] = {
      {"plain", ".ifo", [](const fs::path& b) { Replace(b.string() + ".ifo", "2.4.2", "2.4.1"); }},
      {"plain", ".ifo",
       [](const fs::path& b) { Replace(b.string() + ".ifo", "StarDict's", "Star"); }},
      {"plain", ".ifo",
       [](const fs::path& b) { Replace(b.string() + ".ifo", "wordcount=7", "wordcount=x"); }},
      {"plain", ".idx",
       [](const fs::path& b) { Replace(b.string() + ".ifo", "wordcount=7", "wordcount=8"); }},
      {"plain", ".idx", [](const fs::path& b) { Cut(b.string() + ".idx", 3); }},
      {"plain", ".idx",
       [](const fs::path& b) {  // cut, and the .ifo says so
         // The .idx size before the cut, so the .ifo line can be found and lowered by the same 3
         // bytes; the last record still ends partway through.
         const auto size = fs::file_size(b.string() + ".idx");
         Cut(b.string() + ".idx", 3);
         Replace(b.string() + ".ifo", "idxfilesize=" + std::to_string(size),
                 "idxfilesize=" + std::to_string(size - 3));
       }},
      {"plain", ".idx",
       [](const fs::path& b) { Patch(b.string() + ".idx", -4, "\x7f\xff\xff\xff"); }},
      {"plain", ".idx", [](const fs::path& b) { Patch(b.string() + ".idx", 0, "\xff"); }},
      {"plain", ".syn",
       [](const fs::path& b) {
         // Sets the last synonym's entry number to 9, past the 7 headwords that plain has.
         Patch(b.string() + ".syn", -4, std::string_view("\0\0\0\x09", 4));
       }},
      {"plain", ".syn",
       [](const fs::path& b) { Replace(b.string() + ".ifo", "synwordcount=5", "synwordcount=6"); }},
      {"plain", ".dict", [](const fs::path& b) { Patch(b.string() + ".dict", 0, "\xc3("); }},
      {"plain", ".ifo", [](const fs::path& b) { fs::remove(b.string() + ".dict"); }},
      {"compressed", ".idx.gz", [](const fs::path& b) { Cut(b.string() + ".idx.gz", 12); }},
      {"compressed", ".idx.gz",
       [](const fs::path& b) {
         Replace(b.string() + ".ifo", "idxfilesize=", "idxfilesize=1");  // ten times as long
         // A valid gzip whose 100000 inflated bytes disagree with the enlarged idxfilesize.
         WriteFile(b.string() + ".idx.gz", Gzip(std::string(100000, 'a')));
       }},
      // The chunk table: its version, the chunk length, the count, the first chunk's size.
      {"compressed", ".dict.dz",
       [](const fs::path& b) { Patch(b.string() + ".dict.dz", 16, "\x02"); }},
      {"compressed", ".dict.dz",
       [](const fs::path& b) { Patch(b.string() + ".dict.dz", 18, "\x10"); }},
      {"compressed", ".dict.dz",
       [](const fs::path& b) { Patch(b.string() + ".dict.dz", 20, "\xff\xff"); }},
      {"compressed", ".dict.dz",
       [](const fs::path& b) { Patch(b.string() + ".dict.dz", 22, "\x03"); }},
      {"compressed", ".dict.dz", [](const fs::path& b) { Cut(b.string() + ".dict.dz", 60); }},
      {"compressed", ".dict.dz",
       [](const fs::path& b) { Patch(b.string() + ".dict.dz", 3, "\x08"); }},  // no extra field
      {"compressed", ".dict.dz",
       [](const fs::path& b) { Patch(b.string() + ".dict.dz", -40, std::string(8, '\xee')); }},
  };
  // The lookups after Open cover words from both fixtures, so damage the reader only meets while
  // reading articles is still reached.
  for (const auto& c : cases) {
    const fs::path ifo = Ifo(c.fixture);
    // base is the .ifo path without its extension, for example folder/plain.
    const fs::path base = ifo.parent_path() / ifo.stem();
    const auto saved = Snapshot(ifo.parent_path());
    c.damage(base);
    const auto damaged = Snapshot(ifo.parent_path());
    try {
      const auto d = Open(ifo);
      for (const char* w :
           {"apple", "bank", "zebra", "银行", "hello", "long", "world", "zulu", "globe"})
        d->Articles(w);
      ADD_FAILURE() << c.file << " damaged, and still read";
    } catch (const EUserDictionary& e) {
      // The closing quote after the suffix keeps ".idx" from matching a message that names a
      // .idx.gz.
      EXPECT_NE(std::string(e.what()).find(base.filename().string() + c.file + "”"),
                std::string::npos)
          << e.what();
    }
    // Any file the reader writes, changes or removes shows up as a difference from the snapshot
    // taken after the damage.
    EXPECT_EQ(Snapshot(ifo.parent_path()), damaged) << "the reader wrote a file";
    // Restores every saved file, a removed .dict included, so each case starts from the undamaged
    // fixture; files created by the damage would not be removed.
    for (const auto& [file, bytes] : saved) WriteFile(file, bytes);
  }
}

TEST(StarDictMarkup, XdxfAndPangoBecomeBalancedHtml) {
  const struct {
    std::string (*convert)(std::string_view);
    const char* in;
    const char* out;
  } cases[] = {
      {stardict::XdxfToHtml, "<b>open", "<b>open</b>"},
      {stardict::XdxfToHtml, "a < b & c > d", "a &lt; b &amp; c &gt; d"},
      {stardict::XdxfToHtml, "</i>stray<br/>", "stray<br>"},
      {stardict::XdxfToHtml, "<i><b>x</i>y", "<i><b>x</b></i>y"},
      {stardict::XdxfToHtml, "<kref k=\"a&amp;b\">A</kref>", "<a href=\"bword://a&amp;b\">A</a>"},
      {stardict::XdxfToHtml, "<kref><kref><b>x</b>", "<a href=\"bword://x\">x</a>"},
      {stardict::XdxfToHtml, "<rref>s.wav</rref><rref>p.jpg</rref>",
       "<a href=\"sound://s.wav\">s.wav</a><img src=\"p.jpg\">"},
      {stardict::XdxfToHtml, "<iref href=\"javascript:x\">x</iref>", "x"},
      {stardict::XdxfToHtml, "<c c=\"red;background:url(x)\">c</c>",
       "<span class=\"xdxf-c\">c</span>"},
      {stardict::XdxfToHtml, "<script>alert(1)</script>", "alert(1)"},
      {stardict::XdxfToHtml, "<!-- note -->&#x4e2d;&nbsp;", "&#x4e2d;&nbsp;"},
      {stardict::PangoToHtml, "<span weight=\"bold\" style=\"italic\">w</span>",
       "<span style=\"font-weight:bold;font-style:italic;\">w</span>"},
      {stardict::PangoToHtml, "<span foreground='x\" onclick=\"y'>z</span>", "<span>z</span>"},
      {stardict::PangoToHtml, "<big>1\n2</big>", "<big>1<br>2</big>"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.convert(c.in), c.out) << c.in;
  // A resource list's names go into attributes whole.
  EXPECT_EQ(stardict::FieldsToHtml("img:a\"b.png\natt:x<y>.txt", "r", "f.dict"),
            "<div class=\"sd-r\"><img src=\"a&quot;b.png\">"
            "<a href=\"x&lt;y&gt;.txt\">x&lt;y&gt;.txt</a></div>");
}

// Reads an installed system dictionary and is skipped when it is absent; the title, the headword
// count and the expected parts come from that package's files.
TEST(StarDictReal, ReadsDebiansCzechDictionary) {
  const fs::path ifo = "/usr/share/stardict/dic/czech-cizi.ifo";
  if (!fs::exists(ifo)) GTEST_SKIP() << "stardict-czech is not installed";
  const auto d = Open(ifo);
  EXPECT_EQ(d->Title(), "Slovník cizích slov");
  EXPECT_EQ(d->HeadwordCount(), 18259u);
  const struct {
    const char* word;
    const char* part;
  } cases[] = {
      {"a capella", "<b>vokální skladba bez instrumentálního doprovodu</b>"},
      {"A Capella", "[<i>a kapela</i>]"},
      {"evidence", "<div class=\"sd-g\">"},
      {"abstrakt", "<b>"},
  };
  for (const auto& c : cases) {
    const auto articles = d->Articles(c.word);
    // Ends the test before articles[0] is read for a word that was not found.
    ASSERT_FALSE(articles.empty()) << c.word;
    EXPECT_NE(articles[0].html.find(c.part), std::string::npos) << articles[0].html;
  }
  // A word absent from the dictionary gives an empty list rather than an exception.
  EXPECT_TRUE(d->Articles("qinghe").empty());
}

// The one escaper, as each of its writers asks for it: the entry page's title, an attribute's
// value, StarDict's plain fields. GBK's second bytes are never among what it escapes.
TEST(EscapeText, EachWriterGetsWhatItAsksFor) {
  const std::string text = "a\"b\r\n<&> \xd2\xf8\xd0\xd0";
  // The default escapes only <, & and >, leaving the quote and the line break as they are.
  EXPECT_EQ(EscapeText(text), "a\"b\r\n&lt;&amp;&gt; \xd2\xf8\xd0\xd0");
  // quotes adds &quot; for use inside attribute values.
  EXPECT_EQ(EscapeText(text, {.quotes = true}), "a&quot;b\r\n&lt;&amp;&gt; \xd2\xf8\xd0\xd0");
  // lineBreaks turns the \r\n pair into a single <br>, not two.
  EXPECT_EQ(EscapeText(text, {.quotes = true, .lineBreaks = true}),
            "a&quot;b<br>&lt;&amp;&gt; \xd2\xf8\xd0\xd0");
}

}  // namespace
