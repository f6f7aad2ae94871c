// The order the builder numbers headwords in, and what it does with the source's
// abbreviations, names and misspellings, on the sample dictionary's sources.

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "tools/dictbuild/Builder.h"
#include "tools/dictbuild/HeadwordOrder.h"
#include "tools/dictbuild/Inflection.h"
#include "tools/dictbuild/LineKinds.h"
#include "tools/dictbuild/Spelling.h"

namespace {

class HeadwordOrder : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    data_ = new enci::SourceData(enci::ReadSources(QINGHE_SAMPLE_SOURCES));
    counts_ = new enci::Counts;
    rows_ = new std::vector<enci::Row>(enci::BuildRows(*data_, *counts_));
  }
  static void TearDownTestSuite() {
    delete rows_;
    delete counts_;
    delete data_;
  }
  // The row's place (its id follows it), -1 when there is none.
  static long Place(const std::string& title) {
    for (std::size_t i = 0; i < rows_->size(); ++i) {
      if ((*rows_)[i].title == title) return static_cast<long>(i);
    }
    return -1;
  }
  static const std::string& Entry(const std::string& title) {
    static const std::string none;
    const long at = Place(title);
    return at < 0 ? none : (*rows_)[static_cast<std::size_t>(at)].entry;
  }

  static enci::SourceData* data_;
  static enci::Counts* counts_;
  static std::vector<enci::Row>* rows_;
};

enci::SourceData* HeadwordOrder::data_ = nullptr;
enci::Counts* HeadwordOrder::counts_ = nullptr;
std::vector<enci::Row>* HeadwordOrder::rows_ = nullptr;

TEST_F(HeadwordOrder, CommonWordsBeforeRareOnesOfTheSameStart) {
  const std::vector<std::pair<std::string, std::string>> pairs = {
      {"this", "THI"},   {"know", "KNO"},          {"going", "GOIN"},
      {"there", "THER"}, {"take", "Tak"},          {"recipe", "recialmable animal"},
      {"the", "this"},   {"go", "going"},          {"going", "goings"},
      {"bank", "banks"}, {"bank", "bank account"}, {"中国", "中亚"},
      {"中亚", "中亞"},  {"学生", "学人"},         {"forward", "foward"},
      {"学生", "學生"}};
  for (const auto& [common, rare] : pairs) {
    SCOPED_TRACE(common + " / " + rare);
    ASSERT_GE(Place(common), 0);
    ASSERT_GE(Place(rare), 0);
    EXPECT_LT(Place(common), Place(rare));
  }
  // A word form right after its word, not among the rare words.
  EXPECT_LT(Place("recipes"), Place("GOIN"));
}

TEST_F(HeadwordOrder, AbbreviationsAndNamesInTheirOwnCaseWithoutTagsOrMadeUpForms) {
  for (const char* title : {"THI", "KNO", "GOIN", "THER", "Tak"}) {
    SCOPED_TRACE(title);
    const std::string& e = Entry(title);
    ASSERT_FALSE(e.empty());
    EXPECT_EQ(e.find("C=\"tags\""), std::string::npos);  // no 词频 band from the fragment
    EXPECT_EQ(e.find("词形变化"), std::string::npos);
  }
  // The lower-case writings are gone, and so are the forms made up for them.
  for (const char* title : {"thi", "kno", "goin", "ther", "tak", "thers", "thered"}) {
    EXPECT_EQ(Place(title), -1) << title;
  }
  EXPECT_NE(Entry("this").find("C=\"tags\""), std::string::npos);
  EXPECT_GE(counts_->abbreviations, 4u);
  EXPECT_GE(counts_->names, 1u);
  EXPECT_GE(counts_->madeUpForms, 2u);
}

// Whether an entry's first line is "did you mean" with the word meant as its link.
bool OpensWithWordMeant(const std::string& entry, const std::string& meant) {
  return entry.rfind("<div C=\"formof\">您要找的是不是：<a C=\"fw\" href=\"#" + meant + "\">" +
                         meant + "</a></div>",
                     0) == 0;
}

TEST_F(HeadwordOrder, MisspellingsLeadToTheWordMeant) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"foward", "forward"},    {"extention", "extension"}, {"suprise", "surprise"},
      {"untill", "until"},         // only a letter doubled, 直到 as the word says
      {"thinn", "thin"},           // the same, 变细
      {"civillian", "civilian"}};  // a sound of its own, but 平民 word for word
  for (const auto& [misspelt, meant] : cases) {
    SCOPED_TRACE(misspelt);
    const std::string& e = Entry(misspelt);
    EXPECT_TRUE(OpensWithWordMeant(e, meant)) << e;
    EXPECT_EQ(e.find("词形变化"), std::string::npos);
  }
  EXPECT_EQ(Place("fowarded"), -1);
  EXPECT_EQ(Place("suprised"), -1);
  EXPECT_EQ(Entry("forward").find("您要找的是不是"), std::string::npos);
  EXPECT_EQ(Entry("recipe").find("您要找的是不是"), std::string::npos);
  // A variant the source points to ("(=alkali)碱") is a word of its own.
  ASSERT_GE(Place("alcali"), 0);
  EXPECT_EQ(Entry("alcali").find("您要找的是不是"), std::string::npos);
  EXPECT_GE(counts_->misspellings, 6u);
  // A common word cut short, saying what the word says, is left out: typed, it lists the
  // words it begins.
  EXPECT_EQ(Place("stea"), -1);
  EXPECT_GE(Place("steak"), 0);
  EXPECT_GE(counts_->fragments, 1u);
}

TEST_F(HeadwordOrder, UnrankedSlipsOfCommonWordsOpenWithTheWordMeant) {
  // (headword, word meant, a line of its own that stays under it)
  const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
      {"teh", "the", "测试设备接线图"},       // an abbreviation: kept in the case typed
      {"begining", "beginning", "起初之时"},  // a sound and a line of its own
      {"swiming", "swimming", "游泳"},        // a form of swim, but no American says it
      {"targetted", "targeted", "瞄准"},      // doubled against target's stress
      {"beginings", "beginnings", "开端"},    // a plural spelt right, of a slip
      {"runing", "running", "古代北欧文字"},  // rune lists it, but a noun has no -ing
      {"occuring", "occurring", "被想起"}};   // Americans say it, yet occur doubles its r
  for (const auto& [slip, meant, own] : cases) {
    SCOPED_TRACE(slip);
    const std::string& e = Entry(slip);
    EXPECT_TRUE(OpensWithWordMeant(e, meant)) << e;
    EXPECT_NE(e.find(own), std::string::npos) << e;
  }
  EXPECT_EQ(Place("TEH"), -1);
  EXPECT_GT(Place("teh"), Place("THI"));  // numbered with the misspellings
  // A variant the source points to and WordNet has, and the forms it lists, are words of
  // their own however near learn's (larning, learning); so is a form of a word that
  // Americans say (eying, eyeing); so is a form spelt by the rules, however near a form the
  // source gives (gossiped: gossip is stressed first, gossipped is the source's).
  for (const char* word :
       {"larn", "larned", "larning", "larns", "eying", "gossiped", "learn", "beginning", "the"}) {
    SCOPED_TRACE(word);
    ASSERT_GE(Place(word), 0);
    EXPECT_EQ(Entry(word).find("您要找的是不是"), std::string::npos);
  }
  // Ranked past 30000 but a slip: never offered by "did you mean".
  ASSERT_GE(Place("begining"), 0);
  EXPECT_EQ((*rows_)[static_cast<std::size_t>(Place("begining"))].suggestRank, 0);
  EXPECT_GE(counts_->slipsLeading, 1u);
  EXPECT_GE(counts_->slipsAbove, 1u);
}

TEST(HeadwordOrderRules, WhatATranslationLineHolds) {
  const std::vector<std::pair<std::string, enci::LineKind>> cases = {
      {"abbr. 温度-湿度指数（Temperature Humidity Index）", enci::LineKind::Abbreviation},
      {" [医][=women's outpatient unit]门诊女病室", enci::LineKind::Abbreviation},
      {"n. (Abou)人名；(阿拉伯)阿布", enci::LineKind::Name},
      {"n. 达克（泰国城市）", enci::LineKind::Name},
      {"n. 莱克阀门（德国品牌）", enci::LineKind::Name},
      {"n. 前进牌汽车", enci::LineKind::Name},
      {"n. 斯图（男子名, 等于Stuart）", enci::LineKind::Name},
      {"n. 扑克牌", enci::LineKind::Other},
      {"[网络] 银行业", enci::LineKind::Web},
      {"[电] 附名, 延伸", enci::LineKind::Domain},
      {"n. 银行；岸", enci::LineKind::Other},
      {"vt. 存入银行", enci::LineKind::Other}};
  for (const auto& [line, kind] : cases) {
    EXPECT_EQ(enci::KindOfLine(line), kind) << line;
  }
}

TEST(HeadwordOrderRules, VariantSpellingsAreNotMisspellings) {
  EXPECT_TRUE(enci::VariantSpellings("colour", "color"));
  EXPECT_TRUE(enci::VariantSpellings("centre", "center"));
  EXPECT_TRUE(enci::VariantSpellings("realise", "realize"));
  EXPECT_TRUE(enci::VariantSpellings("travelled", "traveled"));
  EXPECT_FALSE(enci::VariantSpellings("foward", "forward"));
  EXPECT_FALSE(enci::VariantSpellings("suprise", "surprise"));
  EXPECT_FALSE(enci::VariantSpellings("untill", "until"));
  EXPECT_FALSE(enci::VariantSpellings("finaly", "finally"));
  EXPECT_EQ(enci::WordDistance("foward", "forward", 2), 1);
  EXPECT_EQ(enci::WordDistance("recieve", "receive", 2), 1);  // a swap is one edit
  EXPECT_EQ(enci::WordDistance("threshhold", "threshold", 2), 1);
  EXPECT_EQ(enci::WordDistance("acomodate", "accommodate", 2), 2);
  EXPECT_EQ(enci::WordDistance("cat", "dogs", 2), 3);
}

TEST(HeadwordOrderRules, RegularInflectionsBySpellingRulesAndStress) {
  // (form, base, base's sound, kind of inflection or 0)
  const std::vector<std::tuple<std::string, std::string, std::string, char>> cases = {
      {"gossiped", "gossip", "G AA1 S AH0 P", 'd'},
      {"gossipped", "gossip", "G AA1 S AH0 P", 0},  // unstressed: no doubling
      {"targeted", "target", "T AA1 R G AH0 T", 'd'},
      {"targetted", "target", "T AA1 R G AH0 T", 0},
      {"occurred", "occur", "AH0 K ER1", 'd'},
      {"occured", "occur", "AH0 K ER1", 0},  // stressed last: doubled
      {"begining", "begin", "B IH0 G IH1 N", 0},
      {"swiming", "swim", "S W IH1 M", 0},
      {"swimming", "swim", "", 'i'},  // one syllable doubles without a sound too
      {"tinnier", "tinny", "T IH1 N IY0", 'r'},
      {"weest", "wee", "W IY1", 'r'},
      {"traveled", "travel", "T R AE1 V AH0 L", 'd'},
      {"travelled", "travel", "T R AE1 V AH0 L", 'd'},
      {"making", "make", "M EY1 K", 'i'},
      {"makeing", "make", "M EY1 K", 0},
      {"agreeing", "agree", "AH0 G R IY1", 'i'},
      {"tying", "tie", "T AY1", 'i'},
      {"studies", "study", "S T AH1 D IY0", 's'},
      {"studys", "study", "S T AH1 D IY0", 0},
      {"potatoes", "potato", "P AH0 T EY1 T OW2", 's'},
      {"potatos", "potato", "P AH0 T EY1 T OW2", 0},
      {"boxes", "box", "B AA1 K S", 's'},
      {"psychoses", "psychosis", "S AY0 K OW1 S AH0 S", 's'},
      {"maves", "mavis", "M EY1 V IH0 S", 0},  // only -sis and -xis take -es
      {"afterlives", "afterlife", "AE1 F T ER0 L AY2 F", 's'},
      {"dryest", "dry", "D R AY1", 'r'},
      {"happyest", "happy", "HH AE1 P IY0", 0},
      {"processer", "process", "P R AA1 S EH2 S", 0},  // too long for er
      {"comming", "come", "K AH1 M", 0}};
  for (const auto& [form, base, sound, kind] : cases) {
    EXPECT_EQ(enci::RegularInflection(form, base, sound), kind) << form << " / " << base;
  }
}

TEST(HeadwordOrderRules, ASingleConsonantWhereTheStressDoublesIt) {
  // (form, base, base's sound, whether the form misses the doubling)
  const std::vector<std::tuple<std::string, std::string, std::string, bool>> cases = {
      {"occuring", "occur", "AH0 K ER1", true},
      {"occured", "occur", "AH0 K ER1", true},
      {"occurring", "occur", "AH0 K ER1", false},
      {"benefited", "benefit", "B EH1 N AH0 F IH0 T", false},
      {"benefitted", "benefit", "B EH1 N AH0 F IH0 T", false},  // doubled against the stress
      {"traveled", "travel", "T R AE1 V AH0 L", false},         // an l either way
      {"swiming", "swim", "S W IH1 M", true},
      {"biger", "big", "B IH1 G", true},
      {"opening", "open", "OW1 P AH0 N", false},
      {"makeing", "make", "M EY1 K", false},  // wrong, but not for want of a doubling
      {"occurs", "occur", "AH0 K ER1", false}};
  for (const auto& [form, base, sound, misses] : cases) {
    EXPECT_EQ(enci::MissesDoubling(form, base, sound), misses) << form << " / " << base;
  }
}

TEST(HeadwordOrderRules, SlipsFromAWord) {
  using enci::Slip;
  const std::vector<std::tuple<std::string, std::string, Slip>> cases = {
      {"thier", "their", Slip::Swap},
      {"teh", "the", Slip::Swap},
      {"occured", "occurred", Slip::Doubling},
      {"proces", "process", Slip::Doubling},
      {"untill", "until", Slip::Doubling},
      {"monts", "months", Slip::Dropped},
      {"agains", "against", Slip::Dropped},
      {"grammer", "grammar", Slip::Vowel},
      {"surprize", "surprise", Slip::Letter},
      {"wille", "will", Slip::None},  // a letter added
      {"the", "the", Slip::None},
      {"acomodate", "accommodate", Slip::None},
      {"cat", "dogs", Slip::None},
      {"hte", "them", Slip::None}};
  for (const auto& [typed, word, slip] : cases) {
    EXPECT_EQ(enci::SlipOf(typed, word), slip) << typed << " / " << word;
  }
}

TEST(HeadwordOrderRules, ChineseByCountThenTraditionalFormsThenTheRest) {
  const enci::WordCounts counts = {{"中国", 90000}, {"中亚", 1000}, {"学", 5000}};
  EXPECT_LT(enci::ChineseOrder("中国", {}, counts), enci::ChineseOrder("中亚", {}, counts));
  // A traditional form after every counted word, by its simplified form's count.
  EXPECT_LT(enci::ChineseOrder("中亚", {}, counts), enci::ChineseOrder("中國", {"中国"}, counts));
  EXPECT_LT(enci::ChineseOrder("中國", {"中国"}, counts),
            enci::ChineseOrder("中亞", {"中亚"}, counts));
  // Uncounted: simplified before traditional, short before long.
  EXPECT_LT(enci::ChineseOrder("中亚草原", {}, counts),
            enci::ChineseOrder("中亞細亞", {"中亚细亚"}, counts));
  EXPECT_LT(enci::ChineseOrder("亚草", {}, counts), enci::ChineseOrder("中亚草原", {}, counts));
}

}  // namespace
