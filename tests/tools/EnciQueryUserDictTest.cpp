// enci-query's look-ups in a user's dictionary file: articles and resources, and its exits.

#include <gtest/gtest.h>

#include <QStringList>
#include <filesystem>
#include <string>

#include "tests/support/EnciQuery.h"
#include "tests/support/TempDir.h"
#include "tests/userdict/Fixtures.h"
#include "tests/userdict/StarDictWriter.h"

namespace {

using namespace userdict::test;

using Outcome = testsupport::TQueryOutcome;
using testsupport::RunEnciQuery;

TEST(EnciQueryUserDict, PrintsArticlesAndResourcesWithTheirExits) {
  testsupport::TempWorkDir dir;
  WriteStarDictFixtures("fx");
  const QString plain = "fx/stardict-plain/plain.ifo";
  const QString typed = "fx/stardict-typed64/typed64.ifo";
  // An .ifo whose version line is 9, so the reader refuses it and the message names the two
  // versions it accepts.
  WriteFile("broken/broken.ifo", "StarDict's dict ifo file\nversion=9\n");
  // Each case gives the arguments, the exit code and the exact standard output and error; the
  // exits expected are 0 when something is found, 1 when nothing is and nothing is printed, and 2
  // with a message when the file cannot be read.
  const struct {
    QStringList args;
    int exitCode;
    std::string out;
    std::string err;
  } cases[] = {
      {{"--article", plain, "zebra"},
       0,
       "==> zebra <==\n<div class=\"sd-m\">a striped animal</div>\n",
       ""},
      {{"--article", plain, "bank"},
       0,
       "==> bank <==\n<div class=\"sd-m\">the land beside a river</div>\n"
       "==> bank <==\n<div class=\"sd-m\">a place that keeps money &amp; lends it "
       "&lt;safely&gt;</div>\n",
       ""},
      {{"--article", plain, "银号"},
       0,
       "==> 银行 <==\n<div class=\"sd-m\">bank（金融机构）</div>\n",
       ""},
      {{"--article", plain, "pear"}, 1, "", ""},
      {{"--resource", typed, "/img/dot.png"}, 0, TinyPng(0x10), ""},
      {{"--resource", typed, "none.png"}, 1, "", ""},
      {{"--article", "broken/broken.ifo", "a"},
       2,
       "",
       "无法读取词典文件 “broken/broken.ifo”：不支持的 StarDict 版本“9”（只读 2.4.2 和 3.0.0）\n"},
      {{"--resource", "missing.ifo", "a.png"},
       2,
       "",
       "无法读取词典文件 “missing.ifo”：无法打开文件\n"},
      {{"--article", "words.txt", "a"},
       2,
       "",
       "无法读取词典文件 “words.txt”：不是 MDict（.mdx）或 StarDict（.ifo）词典\n"},
  };
  // The header line shows the headword found, not the word asked for: "银号" prints under "==> 银行
  // <==", and the two "bank" articles each get their own header.
  for (const auto& c : cases) {
    const Outcome o = RunEnciQuery(c.args);
    // The joined arguments tell which case failed.
    EXPECT_EQ(o.exitCode, c.exitCode) << c.args.join(' ').toStdString();
    EXPECT_EQ(o.out, c.out) << c.args.join(' ').toStdString();
    EXPECT_EQ(o.err, c.err) << c.args.join(' ').toStdString();
  }
  // Leaving out the word to look up exits with 2 as well.
  EXPECT_EQ(RunEnciQuery({"--article", plain}).exitCode, 2);
}

}  // namespace
