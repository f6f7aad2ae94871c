// Cards read from entry markup, and the two export formats.

#include <gtest/gtest.h>

#include <QStringList>

#include "entry/Card.h"
#include "tests/support/Delimited.h"

namespace {

// One entry's markup: a phonetic line, three tags and two translations, then a 释义 section with two
// numbered senses and an example, then a 网络释义 section whose own translation must stay out of the
// card.
const QString kGo = QStringLiteral(
    "<div C=\"phon\"><S C=\"lbl\">英</S> <S C=\"ipa\">[ɡəʊ]</S></div>"
    "<div C=\"tags\"><S C=\"tag\">四级</S> <S C=\"tag\">词频前1000</S> <S C=\"tag\">考研</S></div>"
    "<div C=\"trans\"><S C=\"pos\">v.</S> 去；走</div>"
    "<div C=\"trans\"><S C=\"pos\">n.</S> 尝试</div>"
    "<div C=\"sect\">释义</div>"
    "<div C=\"sense\"><S C=\"num\">1.</S> move &amp; travel <S C=\"zh\">去</S></div>"
    "<div C=\"ex\">&quot;go home&quot;, she said</div>"
    "<div C=\"sense\"><S C=\"num\">2.</S> second</div>"
    "<div C=\"sect\">网络释义</div><div C=\"trans\">走开</div>");

TEST(CardTest, ReadsTheCardFromTheEntry) {
  const entry::TCard card = entry::CardOf(kGo);
  EXPECT_EQ(card.phonetic, QStringLiteral("英 [ɡəʊ]"));
  EXPECT_EQ(card.chinese, (QStringList{QStringLiteral("v. 去；走"), QStringLiteral("n. 尝试")}));
  // Only the first sense is taken, with its number and trailing Chinese span dropped and &amp;
  // decoded: "1. move &amp; travel 去" becomes "move & travel".
  EXPECT_EQ(card.sense, QStringLiteral("move & travel"));
  EXPECT_EQ(card.example, QStringLiteral("\"go home\", she said"));
  // The middle tag 词频前1000 is not carried over to the card.
  EXPECT_EQ(card.tags, (QStringList{QStringLiteral("四级"), QStringLiteral("考研")}));
}

// The lemma is the href of the first formof link, minus its '#' and with entities decoded. The
// link's text is ignored, and an entry with no such link gives an empty string.
TEST(CardTest, LemmaOfAFormIsItsFirstFormOfLink) {
  const struct {
    QString entry;
    QString lemma;
  } cases[] = {
      {QStringLiteral("<div C=\"formof\"><a C=\"fw\" href=\"#go\">go</a> 的过去式</div>"),
       QStringLiteral("go")},
      {QStringLiteral("<div C=\"formof\"><a C=\"fw\" href=\"#good\">good</a> 的比较级</div>"
                      "<div C=\"formof\"><a C=\"fw\" href=\"#well\">well</a> 的比较级</div>"),
       QStringLiteral("good")},
      {QStringLiteral("<div C=\"formof\"><a C=\"fw\" href=\"#rock &amp; roll\">x</a></div>"),
       QStringLiteral("rock & roll")},
      {kGo, QString()},
  };
  for (const auto& c : cases) EXPECT_EQ(entry::LemmaOf(c.entry), c.lemma) << c.entry.toStdString();
}

using testsupport::ParseDelimited;

// Parses one line as a single tab-delimited record; value(0) gives an empty list when nothing was
// parsed.
QStringList SplitTabLine(const QString& line) { return ParseDelimited(line, u'\t').value(0); }

TEST(CardTest, AnkiTextHasHeadersAndOneNoteALine) {
  entry::TCard go = entry::CardOf(kGo);
  go.word = QStringLiteral("go");
  entry::TCard odd;
  odd.word = QStringLiteral("a\t\"b\"<c>");
  odd.chinese = QStringList{QStringLiteral("一\n二")};
  const QString text = QString::fromUtf8(entry::AnkiText({go, odd}));
  const QStringList lines = text.split(QLatin1Char('\n'));
  ASSERT_EQ(lines.size(), 8);  // five headers, two notes, the empty rest after the last line end
  EXPECT_EQ(lines[0], QStringLiteral("#separator:tab"));
  EXPECT_EQ(lines[1], QStringLiteral("#html:true"));
  // These two headers are looked up anywhere, so their order among the five is not pinned.
  EXPECT_TRUE(lines.contains(QStringLiteral("#columns:Front\tBack\tTags")));
  EXPECT_TRUE(lines.contains(QStringLiteral("#tags column:3")));
  const QStringList note = SplitTabLine(lines[5]);
  ASSERT_EQ(note.size(), 3);
  EXPECT_EQ(note[0], QStringLiteral("go<br>英 [ɡəʊ]"));
  EXPECT_TRUE(
      note[1].startsWith(QStringLiteral("v. 去；走<br>n. 尝试<br><i>move &amp; travel</i>")));
  EXPECT_EQ(note[2], QStringLiteral("四级 考研"));
  const QStringList other = SplitTabLine(lines[6]);
  ASSERT_EQ(other.size(), 3);
  // The tab in the word turns into a space so the columns stay intact, and quotes and angle
  // brackets are escaped as HTML.
  EXPECT_EQ(other[0], QStringLiteral("a &quot;b&quot;&lt;c&gt;"));
  // The newline inside a translation becomes a space, which keeps each note on one line.
  EXPECT_EQ(other[1], QStringLiteral("一 二"));
}

TEST(CardTest, CsvIsUtf8WithBomAndQuotedAsRfc4180) {
  entry::TCard go = entry::CardOf(kGo);
  go.word = QStringLiteral("go");
  const QByteArray bytes = entry::CsvText({go}, {QStringLiteral("2026-12-13")});
  ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
  // The three leading bytes checked above are cut before the comma-delimited parse.
  const auto records = ParseDelimited(QString::fromUtf8(bytes.mid(3)), u',');
  ASSERT_EQ(records.size(), 2);
  EXPECT_EQ(records[0].first(), QStringLiteral("单词"));
  ASSERT_EQ(records[1].size(), records[0].size());
  EXPECT_EQ(records[1][0], QStringLiteral("go"));
  // Unlike the tab text, the CSV keeps translations on separate lines inside one quoted field.
  EXPECT_EQ(records[1][2], QStringLiteral("v. 去；走\nn. 尝试"));
  // The example's quotes are escaped by doubling in the file and come back unchanged through the
  // parser.
  EXPECT_EQ(records[1][4], QStringLiteral("\"go home\", she said"));
  EXPECT_EQ(records[1].last(), QStringLiteral("2026-12-13"));
}

TEST(CardTest, RecordingAndArticleGoInColumnsOfTheirOwnOnlyWhenAsked) {
  entry::TCard go = entry::CardOf(kGo);
  go.word = QStringLiteral("go");
  go.sound = QStringLiteral("qinghe-go-1234abcd.mp3");
  go.article = QStringLiteral("<b>go</b> <i>v.</i><br>to move, \"quoted\"");
  entry::TCard bare;
  bare.word = QStringLiteral("zebra");
  const struct {
    // The first flag asks for the Sound column and the second for Article, appended after Tags in
    // that order. A card without the extras gets empty fields, so every row keeps the header's
    // width.
    entry::TCardFields fields;
    const char* columns;
    QStringList goExtras, bareExtras;
  } cases[] = {
      {{true, true},
       "#columns:Front\tBack\tTags\tSound\tArticle",
       {QStringLiteral("[sound:qinghe-go-1234abcd.mp3]"), go.article},
       {QString(), QString()}},
      {{true, false},
       "#columns:Front\tBack\tTags\tSound",
       {QStringLiteral("[sound:qinghe-go-1234abcd.mp3]")},
       {QString()}},
      {{false, true}, "#columns:Front\tBack\tTags\tArticle", {go.article}, {QString()}},
  };
  for (const auto& c : cases) {
    const QStringList lines = QString::fromUtf8(entry::AnkiText({go, bare}, c.fields)).split('\n');
    ASSERT_EQ(lines.size(), 8);
    EXPECT_TRUE(lines.contains(QString::fromUtf8(c.columns))) << c.columns;
    EXPECT_TRUE(lines.contains(QStringLiteral("#tags column:3")));
    EXPECT_EQ(SplitTabLine(lines[5]).mid(3), c.goExtras) << c.columns;
    EXPECT_EQ(SplitTabLine(lines[6]).mid(3), c.bareExtras) << c.columns;
  }
  // Nothing asked: the cards' extras are not written.
  EXPECT_EQ(entry::AnkiText({go, bare}), entry::AnkiText({go, bare}, {}));
  // With no fields asked, the sound file name stays out of both formats.
  EXPECT_FALSE(entry::AnkiText({go}).contains("sound:"));
  EXPECT_FALSE(entry::CsvText({go}, {QString()}).contains("qinghe-go"));

  const auto records =
      ParseDelimited(QString::fromUtf8(entry::CsvText({go, bare}, {}, {true, true}).mid(3)), u',');
  ASSERT_EQ(records.size(), 3);
  // The two extra headers come after the seven base columns. The CSV sound column holds the bare
  // file name without the [sound:] wrapper, and the article loses its markup, with <br> turning
  // into a space.
  EXPECT_EQ(records[0].mid(7),
            (QStringList{QStringLiteral("发音文件"), QStringLiteral("词典释义")}));
  EXPECT_EQ(records[1].mid(7), (QStringList{QStringLiteral("qinghe-go-1234abcd.mp3"),
                                            QStringLiteral("go v. to move, \"quoted\"")}));
  EXPECT_EQ(records[2].mid(7), (QStringList{QString(), QString()}));
}

}  // namespace
