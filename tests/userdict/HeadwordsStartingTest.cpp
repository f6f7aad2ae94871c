// The headwords a reader offers for the start of a word, over files written by the tests.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/TempDir.h"
#include "tests/userdict/MdictWriter.h"
#include "tests/userdict/StarDictWriter.h"
#include "userdict/UserDictionary.h"

namespace {

using namespace userdict;
using namespace userdict::test;
using Words = std::vector<std::string>;

// Matching ignores case, so "APP" finds "Apple" and "apple" as two headwords. The synonym "appel"
// is listed and sorts first. The twice-written "apply" appears once. limit cuts the list, so "app"
// with 3 stops at "apple". An empty prefix or a limit of 0 gives nothing.
TEST(HeadwordsStartingTest, StarDictInItsOrderCaseFoldedWithSynonymsEachOnce) {
  testsupport::TempWorkDir dir;
  TStarDictOptions options;
  // "m" makes every article a single field of type 'm', matching the {'m', ...} fields of the
  // entries.
  options.sametypesequence = "m";
  // An entry written twice, two cases of one word, and a synonym that sorts before them.
  const auto ifo = WriteStarDict(dir.path() / "s", "s",
                                 {{"apply", {{'m', "v."}}, {}},
                                  {"apple", {{'m', "fruit"}}, {"appel"}},
                                  {"Apple", {{'m', "company"}}, {}},
                                  {"apples", {{'m', "pl."}}, {}},
                                  {"apply", {{'m', "again"}}, {}},
                                  {"banana", {{'m', "fruit"}}, {}},
                                  {"\xE8\x8B\xB9\xE6\x9E\x9C", {{'m', "apple"}}, {}}},  // 苹果
                                 options);
  // Opened once; every case queries the same dictionary.
  const auto dict = Open(ifo);
  const struct {
    const char* prefix;
    std::size_t limit;
    Words words;
  } cases[] = {
      {"APP", 10, {"appel", "Apple", "apple", "apples", "apply"}},
      {"app", 3, {"appel", "Apple", "apple"}},
      {"apples", 10, {"apples"}},
      {"applz", 10, {}},
      {"b", 10, {"banana"}},
      {"\xE8\x8B\xB9", 10, {"\xE8\x8B\xB9\xE6\x9E\x9C"}},
      {"", 10, {}},
      {"a", 0, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dict->HeadwordsStarting(c.prefix, c.limit), c.words) << c.prefix << " " << c.limit;
  }
}

// With the plain layout, case folds but spaces and hyphens count, so "ice c" finds only "Ice
// cream". With StripKey, "ice c" also finds "ice-cream" and "icea" finds "Ice Age". With
// caseSensitive, "Ic" and "ic" split the words. "ice-cream", written twice, comes out once in
// every layout.
TEST(HeadwordsStartingTest, MdictByItsMatchingFormsCaseAndStrippedKeys) {
  testsupport::TempWorkDir dir;
  const std::vector<TMdictEntry> entries{{"ice-cream", "a"}, {"iceberg", "b"}, {"Ice cream", "c"},
                                         {"ice-cream", "d"}, {"Icicle", "e"},  {"ice", "f"},
                                         {"Ice Age", "g"}};
  TMdictLayout plain;
  TMdictLayout strip;
  // The attribute text goes into the file's header as written.
  strip.attributes = "StripKey=\"Yes\"";
  TMdictLayout cased;
  cased.caseSensitive = true;
  const struct {
    const char* name;
    // A reference to the layouts above, so the cases array must not outlive them.
    const TMdictLayout& layout;
    const char* prefix;
    std::size_t limit;
    Words words;
  } cases[] = {
      {"plain", plain, "ICE", 10, {"ice", "Ice Age", "Ice cream", "ice-cream", "iceberg"}},
      {"plain", plain, "ice c", 10, {"Ice cream"}},
      {"plain", plain, "ice", 2, {"ice", "Ice Age"}},
      {"strip", strip, "ice c", 10, {"ice-cream", "Ice cream"}},
      {"strip", strip, "icea", 10, {"Ice Age"}},
      {"cased", cased, "Ic", 10, {"Ice Age", "Ice cream", "Icicle"}},
      {"cased", cased, "ic", 10, {"ice", "ice-cream", "iceberg"}},
      {"plain", plain, "x", 10, {}},
      {"plain", plain, "", 10, {}},
  };
  for (const auto& c : cases) {
    // Cases sharing a layout name rewrite the same file before opening it, so each case reads a
    // freshly written dictionary.
    const auto mdx = dir.path() / (std::string(c.name) + ".mdx");
    WriteFile(mdx, WriteMdict(c.layout, entries));
    EXPECT_EQ(Open(mdx)->HeadwordsStarting(c.prefix, c.limit), c.words)
        << c.name << " " << c.prefix << " " << c.limit;
  }
}

}  // namespace

namespace {

// Every headword once, in the file's order of keys, from a key's number on.
TEST(ForEachHeadwordTest, EveryHeadwordOnceFromANumber) {
  // Both formats hold a word under a second key: StarDict writes "apple" twice and MDict has
  // "apple" and "Apple". The count of three shows the synonym "appel" is not listed either.
  testsupport::TempWorkDir dir;
  TStarDictOptions options;
  options.sametypesequence = "m";
  const auto ifo = WriteStarDict(dir.path() / "s", "s",
                                 {{"apple", {{'m', "fruit"}}, {"appel"}},
                                  {"apple", {{'m', "again"}}, {}},
                                  {"banana", {{'m', "fruit"}}, {}},
                                  {"cherry", {{'m', "fruit"}}, {}}},
                                 options);
  TMdictLayout layout;
  WriteFile(dir.path() / "m.mdx",
            WriteMdict(layout, {{"apple", "a"}, {"Apple", "b"}, {"banana", "c"}, {"cherry", "d"}}));
  // Runs the same checks on the StarDict file and then on the MDict file.
  for (const auto& file : {ifo, dir.path() / "m.mdx"}) {
    const auto dict = Open(file);
    std::vector<std::pair<std::uint64_t, std::string>> all, later, first;
    // Returning true asks for the next headword.
    dict->ForEachHeadword(0, [&](std::uint64_t n, const std::string& h) {
      all.emplace_back(n, h);
      return true;
    });
    ASSERT_EQ(all.size(), 3u)
        << file;  // a word's second key (its case or its twin) looks up the same
    EXPECT_EQ(all[1].second, "banana");
    // Starting at banana's number yields banana itself, so the start number is inclusive.
    dict->ForEachHeadword(all[1].first, [&](std::uint64_t n, const std::string& h) {
      later.emplace_back(n, h);
      return true;
    });
    EXPECT_EQ(later, std::vector(all.begin() + 1, all.end()));
    dict->ForEachHeadword(0, [&](std::uint64_t n, const std::string& h) {
      first.emplace_back(n, h);
      // Returning false stops the walk after the first headword.
      return false;
    });
    EXPECT_EQ(first.size(), 1u);
  }
}

}  // namespace
