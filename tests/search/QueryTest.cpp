// Statement building and trimming of the search: pure functions, byte for byte.

#include <gtest/gtest.h>

#include "search/Query.h"
#include "ui/Gbk.h"

namespace {

using search::TQuickMode;

TEST(TrimBlank, RemovesLowBytesAtBothEndsOnly) {
  const struct {
    std::string in, out;
  } cases[] = {
      {" ap\t\r\n", "ap"},
      {"\x01\x1F"
       "a b\x20",
       "a b"},
      {"   ", ""},
      {"", ""},
      // A full-width space (A1 A1) is two bytes above 0x7F and stays.
      {"\xA1\xA1"
       "a\xA1\xA1 ",
       "\xA1\xA1"
       "a\xA1\xA1"},
      {"\x7F"
       "x",
       "\x7F"
       "x"},
  };
  for (const auto& c : cases) EXPECT_EQ(search::TrimBlank(c.in), c.out) << c.in;
}

TEST(SearchText, DropsNulCharactersThenTrims) {
  using namespace std::string_literals;
  EXPECT_EQ(search::SearchText(" a\0p\0 "s), "ap");
  EXPECT_EQ(search::SearchText("\0 \0"s), "");
  EXPECT_EQ(search::SearchText("\xD6\xD0\0\xB9\xFA"s), "\xD6\xD0\xB9\xFA");
}

TEST(Statements, AreTheFixedPiecesAroundTheText) {
  const std::string zh = ui::Gbk("中");  // 2 bytes: the long limit
  ASSERT_EQ(zh.size(), 2u);
  const struct {
    TQuickMode mode;
    std::string text, statement;
  } cases[] = {
      {TQuickMode::WordStart, "a",
       "SELECT * FROM enci where title like 'a%' order by id asc limit 800"},
      {TQuickMode::WordStart, "ap",
       "SELECT * FROM enci where title like 'ap%' order by id asc limit 10000"},
      {TQuickMode::WordStart, zh,
       "SELECT * FROM enci where title like '" + zh + "%' order by id asc limit 10000"},
      {TQuickMode::WordEnd, "abc",
       "select * from enci where title like '%abc' order by id asc  limit 10000"},
      {TQuickMode::WordEnd, "c",
       "select * from enci where title like '%c' order by id asc  limit 800"},
      {TQuickMode::Fuzzy, "abc",
       "select * from enci where title like '%abc%' order by id asc limit  10000"},
      {TQuickMode::Exact, "apple", "select * from enci where title = 'apple' order by id asc "},
      // A trailing blank is trimmed before the statement is built.
      {TQuickMode::WordStart, search::TrimBlank("ap "),
       "SELECT * FROM enci where title like 'ap%' order by id asc limit 10000"},
      // Quotes are doubled, so the text stays inside its literal (a deliberate departure from
      // inserting the text unchanged); the limit still counts the user's bytes.
      {TQuickMode::Exact, "don't", "select * from enci where title = 'don''t' order by id asc "},
      {TQuickMode::WordStart, "'",
       "SELECT * FROM enci where title like '''%' order by id asc limit 800"},
      {TQuickMode::Fuzzy, "x' or '1'='1",
       "select * from enci where title like '%x'' or ''1''=''1%' order by id asc limit  10000"},
      // Wildcards stay wildcards.
      {TQuickMode::WordEnd, "a_%",
       "select * from enci where title like '%a_%' order by id asc  limit 10000"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(search::QuickStatement(c.mode, c.text), c.statement) << c.text;
  }
  EXPECT_EQ(search::IncrementalStatement("a"), search::QuickStatement(TQuickMode::WordStart, "a"));
  EXPECT_EQ(search::IncrementalStatement("don't"),
            "SELECT * FROM enci where title like 'don''t%' order by id asc limit 10000");
}

TEST(Statements, SayWhatTheyAskForBesideTheirText) {
  const struct {
    TQuickMode mode;
    std::string text;
    std::size_t limit;
  } cases[] = {{TQuickMode::WordStart, "a", 800},   {TQuickMode::WordStart, "don't", 10000},
               {TQuickMode::WordEnd, "a_%", 10000}, {TQuickMode::Fuzzy, "x' or '1'='1", 10000},
               {TQuickMode::Fuzzy, "", 800},        {TQuickMode::WordEnd, "\xD6\xD0", 10000}};
  for (const auto& c : cases) {
    const search::TSearchStatement s = search::QuickSearch(c.mode, c.text);
    EXPECT_EQ(s.sql, search::QuickStatement(c.mode, c.text));
    EXPECT_EQ(s.mode, c.mode);
    EXPECT_EQ(s.text, c.text);
    EXPECT_EQ(s.limit, c.limit);
    // Handed in as text, the same statement is described as the same search.
    const search::TSearchStatement d = search::DescribeStatement(s.sql);
    EXPECT_EQ(d.mode, c.mode) << s.sql;
    EXPECT_EQ(d.text, c.text) << s.sql;
    EXPECT_EQ(d.limit, c.limit) << s.sql;
    EXPECT_EQ(d.sql, s.sql);
    EXPECT_EQ(search::DescribeStatement(search::QuickSearch(c.mode, c.text, 3).sql).limit, 3u);
  }
  const search::TSearchStatement exact = search::QuickSearch(TQuickMode::Exact, "ap");
  EXPECT_EQ(exact.sql, "select * from enci where title = 'ap' order by id asc ");
  EXPECT_FALSE(exact.limit);
  // Anything else runs as written: no mode.
  for (const std::string& sql :
       {search::QuickStatement(TQuickMode::Exact, "ap"), search::EntryStatement("7"),
        std::string("SELECT * FROM enci where title like 'a%' order by id asc limit 010"),
        std::string("SELECT * FROM enci where title like 'a'%' order by id asc limit 10"),
        std::string("SELECT * FROM enci where title like 'a%' order by id asc limit 1234567890"),
        std::string("select * from enci where title like '%a%' order by id asc limit 10"),
        std::string("SELECT * FROM enci where title like 'a\0b%' order by id asc limit 1", 67)}) {
    const search::TSearchStatement d = search::DescribeStatement(sql);
    EXPECT_FALSE(d.mode) << sql;
    EXPECT_EQ(d.sql, sql);
  }
}

TEST(Statements, EntryLookUpById) {
  EXPECT_EQ(search::EntryStatement("1300"), "SELECT * FROM enci where id='1300' limit 1");
}

}  // namespace
