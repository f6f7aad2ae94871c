/*
 * Writes four StarDict dictionaries, each in its own folder under the given one, and lists for
 * each the headwords and resource names a test should find. The variants cover plain and
 * compressed index and data files, shared and per-field type sequences, 64-bit and stated 32-bit
 * offsets, synonyms, a repeated headword and resources. WriteStarDict does the writing and Listed
 * turns its entries and options into the TFixture.
 */
#include "tests/userdict/Fixtures.h"
#include "tests/userdict/StarDictWriter.h"

#include <algorithm>

namespace userdict::test {

namespace {

// Lists each headword once, in first-seen order, so "bank", written twice, appears once; synonyms
// are not listed, and resource names come from the options.
TFixture Listed(const std::filesystem::path& ifo, const std::vector<TStarDictEntry>& entries,
                const TStarDictOptions& options) {
  TFixture f{ifo, {}, {}};
  for (const auto& e : entries)
    if (std::find(f.words.begin(), f.words.end(), e.headword) == f.words.end())
      f.words.push_back(e.headword);
  for (const auto& [name, bytes] : options.resources) f.resources.push_back(name);
  return f;
}

}  // namespace

std::vector<TFixture> WriteStarDictFixtures(const std::filesystem::path& folder) {
  std::vector<TFixture> fixtures;
  // Each call writes into "stardict-<name>" and appends its fixture, so the returned order is the
  // order of the calls below.
  const auto add = [&](const std::string& name, const std::vector<TStarDictEntry>& entries,
                       const TStarDictOptions& options) {
    const auto ifo = WriteStarDict(folder / ("stardict-" + name), name, entries, options);
    fixtures.push_back(Listed(ifo, entries, options));
  };

  // Plain files, one text field, case variants, a headword twice, synonyms.
  {
    TStarDictOptions o;
    o.bookname = "Plain 平装";
    o.sametypesequence = "m";
    // Two entries differ only in case, "bank" has two entries with different synonyms, and one
    // text holds "&", "<" and ">".
    add("plain",
        {{"apple", {{'m', "a round fruit\nred or green"}}, {"apples", "pomme"}},
         {"Apple", {{'m', "a maker of computers"}}, {}},
         {"bank", {{'m', "the land beside a river"}}, {"shore"}},
         {"bank", {{'m', "a place that keeps money & lends it <safely>"}}, {"financial institution"}},
         {"银行", {{'m', "bank（金融机构）"}}, {"银号"}},
         {"café", {{'m', "a small restaurant"}}, {}},
         {"zebra", {{'m', "a striped animal"}}, {}}},
        o);
  }
  // Compressed: .idx.gz and .dict.dz with small chunks, so that articles cross them.
  {
    TStarDictOptions o;
    o.bookname = "Compressed";
    o.idxGz = o.dictDz = true;
    // 48-byte chunks against a long article of 314 bytes (ten lines of 26 and two of 27) make it
    // span several chunks.
    o.chunkLength = 48;
    o.sametypesequence = "tm";
    std::string longText;
    for (int i = 0; i < 12; ++i) longText += "line " + std::to_string(i) + " of a long article\n";
    add("compressed",
        {{"hello", {{'t', "həˈləʊ"}, {'m', "a greeting\n你好"}}, {"hallo"}},
         {"long", {{'t', "lɒŋ"}, {'m', longText}}, {}},
         {"world", {{'t', "wɜːld"}, {'m', "the earth"}}, {"globe", "earth"}},
         {"Zulu", {{'t', "ˈzuːluː"}, {'m', "a letter of the spelling alphabet"}}, {}}},
        o);
  }
  // Version 3.0.0 with 64-bit offsets, each field with its own type, res/ with pictures.
  {
    TStarDictOptions o;
    o.bookname = "Typed 64";
    o.version = "3.0.0";
    o.offsets64 = true;
    o.resources = {{"pic.png", TinyPng(0xff)}, {"img/dot.png", TinyPng(0x10)}};
    add("typed64",
        {{"mix",
          {{'t', "mɪks"},
           {'y', "ミックス"},
           {'m', "plain <text>"},
           {'g', "<b>bold</b> and <span foreground=\"#c00\">red</span>"},
           {'h', "<p>an <i>HTML</i> part, see <a href=\"bword://picture\">picture</a></p>"},
           {'x', "<k>mix</k>\n<abr>v.</abr> <dtrn>mischen</dtrn>"}},
          {}},
         {"picture", {{'h', "<img src=\"pic.png\"> a picture"}, {'r', "img:img/dot.png"}}, {}},
         {"sound", {{'W', std::string("RIFF\0\0\0\0WAVE", 12)}, {'m', "has a sound"}}, {"noise"}}},
        o);
  }
  // XDXF, .idx.gz and .dict.dz, 32-bit offsets said outright.
  {
    TStarDictOptions o;
    o.bookname = "XDXF";
    o.version = "3.0.0";
    o.idxGz = o.dictDz = true;
    o.sametypesequence = "x";
    // Written into the .ifo, stating outright the 32-bit offsets that the other fixtures do not
    // state.
    o.extraIfo = "idxoffsetbits=32\n";
    add("xdxf",
        {{"run",
          {{'x', "<k>run</k>\n<tr>rʌn</tr>\n<abr>v.</abr> <dtrn>to move fast</dtrn>\n"
                 "<ex>run &amp; jump</ex> <c c=\"red\">note</c>, see <kref>walk</kref>"}},
          {"ran"}},
         {"walk", {{'x', "<k>walk</k>\n<dtrn>to go on foot</dtrn> <co>(slowly)</co>"}}, {}}},
        o);
  }
  // Four fixtures, in the order plain, compressed, typed64, xdxf.
  return fixtures;
}

}  // namespace userdict::test
