// "Did you mean": the ranking of close headwords, on a small word index of its own.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "search/Suggest.h"
#include "store/StoreTable.h"
#include "store/StoreWriter.h"
#include "store/gob.h"
#include "tests/support/TempDir.h"

namespace {

TEST(EditDistance, CountsInsertDeleteSubstituteAndSwap) {
  const struct {
    const char *a, *b;
    int edits;
  } cases[] = {{"recieve", "receive", 1},   {"form", "from", 1},
               {"tommorow", "tomorrow", 2}, {"definatly", "definitely", 2},
               {"seperate", "separate", 1}, {"Apple", "apple", 0},
               {"abc", "abcdef", 3},        {"ca", "abc", 3}};
  for (const auto& c : cases)
    EXPECT_EQ(search::EditDistance(c.a, c.b, 2), std::min(c.edits, 3)) << c.a << " " << c.b;
}

TEST(Suggest, ClosestFirstThenCommonestThenByteOrder) {
  testsupport::TempWorkDir dir;
  const std::vector<IndexRow> rows = {
      {1, "believe"}, {2, "receive"}, {3, "relieve"},   {4, "tomorrow"}, {5, "bat"},
      {6, "cat"},     {7, "hat"},     {8, "necessary"}, {9, "中国"},     {10, "house"}};
  const std::vector<SuggestionRow> common = {
      {"believe", 300}, {"receive", 900}, {"relieve", 5000},  {"tomorrow", 700}, {"bat", 8000},
      {"cat", 3000},    {"hat", 3000},    {"necessary", 800}, {"bet", 2000},     {"house", 400}};
  WriteIndexStore("enci.edt", rows, common);
  TSQLiteDatabase db("enci.edt", IndexStoreKey);
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      // a swap of neighbours beats the commoner word two edits away
      {"recieve", {"receive", "relieve", "believe"}},
      {"tommorow", {"tomorrow"}},     // a doubled letter and a missing one
      {"neccessary", {"necessary"}},  // a doubled letter
      {"necesary", {"necessary"}},    // a missing letter
      // equally close: the commoner first, ties by bytes; bet has neither x nor a in front
      {"xat", {"cat", "hat", "bat"}},
      {"ohuse", {"house"}},  // its first two letters swapped
      {"RECIEVE", {"receive", "relieve", "believe"}},
      {"zzzzzz", {}},
      {"\xd6\xd0\xb9\xfa\xc8\xcb", {}},  // 中国人: Chinese gets nothing
      {"ba", {}}};
  for (const auto& [text, want] : cases) {
    EXPECT_EQ(search::FindSuggestions(db, text), want) << text;
  }
}

TEST(Suggest, AtMostFiveAndNothingFromAStoreWithoutSuggestions) {
  std::vector<search::TSuggestCandidate> many;
  for (const char* w : {"cab", "cad", "cam", "can", "cap", "car", "cat"}) many.push_back({w, 1});
  EXPECT_EQ(search::RankSuggestions("cax", many),
            (std::vector<std::string>{"cab", "cad", "cam", "can", "cap"}));
  testsupport::TempWorkDir dir;
  WriteIndexStore("enci.edt", {{1, "receive"}});
  TSQLiteDatabase db("enci.edt", IndexStoreKey);
  EXPECT_TRUE(search::FindSuggestions(db, "recieve").empty());
}

}  // namespace
