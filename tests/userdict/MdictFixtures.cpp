/*
 * Writes the MDict files the tests read: seven .mdx files that cross versions 1.2 and 2.0, four
 * text encodings, three block packings and the scrambled key index, plus an eighth .mdx in a
 * two-part set. All eight hold the same nine articles. Only the first and the last also get .mdd
 * resource files. Each returned TFixture names the .mdx, the headwords it must find and the
 * resource names its .mdd files must serve; the other fixtures list no resources.
 */
#include <string>

#include "tests/userdict/Fixtures.h"
#include "tests/userdict/MdictWriter.h"

namespace userdict::test {

namespace {

// The articles every fixture holds; "colour" uses the style sheet where the file has one.
std::vector<TMdictEntry> Words() {
  return {
      {"apple", "<b>apple</b> 苹果"},
      {"Apple", "<b>Apple</b> 苹果公司"},
      {"banana", "<i>banana</i> 香蕉"},
      {"cherry", "cherry 櫻桃\r\n"},
      {"color", "@@@LINK=colour"},
      {"colour", "`1`colour`2`顏色"},
      {"grape",
       "<p>grape 葡萄 <img src=\"img/pic.png\"> <a href=\"sound://hello.spx\">&#9834;</a></p>"},
      {"中文", "<p>Chinese 中文</p>"},
      {"zebra", "<p>zebra 斑馬</p>"},
  };
}

// Triples of marker number, opening text and closing text, one item per line; markers 1 and 2 wrap
// the two parts of the "colour" article.
const char* const kSheet = "1\n<span class=\"hw\">\n</span>\n2\n<span class=\"zh\">\n</span>";

std::string Png() {
  // The lengths are given outright so that the embedded zero bytes are kept; the tests check these
  // 29 and 18 bytes back.
  return std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\1\0\0\0\1\x08\x06\0\0\0", 29);
}
std::string Sound() { return std::string("Speex   \0\x01\x02\x03 sound", 18); }

}  // namespace

std::vector<TFixture> WriteMdictFixtures(const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  std::vector<TFixture> out;
  std::vector<std::string> words;
  for (const auto& e : Words()) words.push_back(e.key);

  struct TMake {
    const char* name;
    const char* version;
    const char* encoding;
    TPack pack;
    int encrypted;
    bool sheet;
  };
  // Each row gives the file name, version, text encoding, block packing, the Encrypted value
  // written to the header, and whether the style sheet goes in.
  const TMake makes[] = {
      {"v20-zlib-utf8", "2.0", "UTF-8", TPack::Zlib, 2, true},
      {"v20-lzo-utf16", "2.0", "UTF-16", TPack::Lzo, 0, false},
      {"v20-none-gbk", "2.0", "GBK", TPack::None, 2, true},
      {"v20-zlib-big5", "2.0", "Big5", TPack::Zlib, 0, false},
      {"v12-zlib-utf8", "1.2", "UTF-8", TPack::Zlib, 0, true},
      {"v12-lzo-gbk", "1.2", "GBK", TPack::Lzo, 0, false},
      {"v12-none-utf16", "1.2", "UTF-16", TPack::None, 0, false},
  };
  for (const TMake& m : makes) {
    TMdictLayout layout;
    layout.version = m.version;
    layout.encoding = m.encoding;
    layout.pack = m.pack;
    layout.encrypted = m.encrypted;
    layout.title = std::string("Test ") + m.name;
    if (m.sheet) layout.styleSheet = kSheet;
    const auto mdx = folder / (std::string(m.name) + ".mdx");
    WriteFile(mdx, WriteMdict(layout, Words()));
    out.push_back({mdx, words, {}});
  }

  // A picture and a sound in the .mdd of the first.
  TMdictLayout mdd;
  // One key per block and 16-byte record blocks mean the 18- and 29-byte resources each fill a
  // record block of their own, so the .mdd gets two key blocks and two record blocks.
  mdd.mdd = true;
  mdd.encrypted = 2;
  mdd.keysPerBlock = 1;
  mdd.recordBytesPerBlock = 16;
  WriteFile(folder / "v20-zlib-utf8.mdd",
            WriteMdict(mdd, {{"\\hello.spx", Sound()}, {"\\img\\pic.png", Png()}}));
  out.front().resources = {"\\hello.spx", "\\img\\pic.png"};

  // A set in two parts whose names differ in case from the .mdx's, in version 1.2.
  TMdictLayout parts;
  parts.title = "Parts";
  WriteFile(folder / "Parts.mdx", WriteMdict(parts, Words()));
  // The parts copy the .mdd layout, so they keep one key per block and the small record blocks.
  TMdictLayout part = mdd;
  part.version = "1.2";
  part.pack = TPack::Lzo;
  part.encrypted = 0;
  WriteFile(folder / "parts.MDD", WriteMdict(part, {{"\\img\\pic.png", Png()}}));
  WriteFile(folder / "PARTS.1.mdd", WriteMdict(part, {{"\\hello.spx", Sound()}}));
  out.push_back({folder / "Parts.mdx", words, {"\\img\\pic.png", "\\hello.spx"}});
  return out;
}

}  // namespace userdict::test
