#include <gtest/gtest.h>
#include <zlib.h>

#include <QBuffer>
#include <QImage>
#include <QSet>
#include <QtEndian>

#include "pointer/Picture.h"
#include "pointer/Placement.h"
#include "pointer/WordChoice.h"

namespace {

using pointer::TWord;

pointer::THeadwordExists Headwords(std::initializer_list<const char*> words) {
  QSet<QString> set;
  for (const char* word : words) set.insert(QString::fromUtf8(word));
  return [set](const QString& word) { return set.contains(word); };
}

// Three lines as an engine reads them: "The dog's inter-" / "national “quoted”, 我在银行家" /
// "end." with one Han character per symbol box.
std::vector<TWord> Page() {
  std::vector<TWord> words = {
      {"The", QRect(0, 0, 30, 14), 0, {}},
      {"dog's", QRect(40, 0, 40, 14), 0, {}},
      {"inter-", QRect(90, 0, 50, 14), 0, {}},
      {"national", QRect(0, 20, 70, 14), 1, {}},
      {QString::fromUtf8("“quoted”,"), QRect(80, 20, 70, 14), 1, {}},
      {QString::fromUtf8("我在"),
       QRect(160, 20, 28, 14),
       1,
       {QRect(160, 20, 14, 14), QRect(174, 20, 14, 14)}},
      {QString::fromUtf8("银行家"),
       QRect(188, 20, 42, 14),
       1,
       {QRect(188, 20, 14, 14), QRect(202, 20, 14, 14), QRect(216, 20, 14, 14)}},
      {"end.", QRect(0, 40, 30, 14), 2, {}},
  };
  return words;
}

TEST(ChooseWordTest, TheWordUnderThePointerAsAReaderMeansIt) {
  const auto exists = Headwords({"银行", "银行家", "在银"});
  const struct {
    QPoint at;
    const char* word;  // nullptr: nothing
  } cases[] = {
      {{10, 7}, "The"},
      {{60, 7}, "dog"},  // the possessive goes as a selection's does
      {{33, 7}, "The"},  // between two words: the nearer
      {{84, 5}, "dog"},
      {{100, 7}, "international"},  // a hyphen at the line's end joins the next line's start
      {{30, 27}, "international"},  // and the other way round
      {{100, 27}, "quoted"},        // quotes and the comma go
      {{205, 27}, "银行家"},        // the longest headword covering the character
      {{165, 27}, "我"},            // no headword: the character alone
      {{178, 27}, "在银"},
      {{15, 47}, "end"},
      {{15, 15}, "The"},     // between lines, the nearer within half a line
      {{15, 200}, nullptr},  // no line there
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word ? c.word : "nothing");
    const std::optional<pointer::TChosenWord> chosen = pointer::ChooseWord(Page(), c.at, exists);
    if (c.word == nullptr) {
      EXPECT_FALSE(chosen);
      continue;
    }
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->word, QString::fromUtf8(c.word));
    // The popup must leave what was pointed at free: the box holds the point's column.
    EXPECT_TRUE(chosen->box.left() <= c.at.x() + 10 && chosen->box.right() >= c.at.x() - 10);
    EXPECT_TRUE(chosen->line.contains(chosen->box));
  }
  EXPECT_FALSE(pointer::ChooseWord({}, {0, 0}, exists));
  // Marks and digits alone are no word.
  EXPECT_FALSE(pointer::ChooseWord({{"1,024", QRect(0, 0, 40, 14), 0, {}}}, {5, 5}, exists));
}

TEST(ChooseWordTest, ProgramTextAtAnIndex) {
  const auto exists = Headwords({"银行", "工作"});
  const struct {
    const char* line;
    qsizetype index;
    const char* word;
  } cases[] = {
      {"Hello, world!", 8, "world"},
      {"Hello, world!", 12, "world"},  // the mark after the word
      {"Hello, world!", 5, "Hello"},   // the comma right after it
      {"don't stop", 2, "don't"},
      {"a well-known word", 5, "well-known"},
      {"我在银行工作", 3, "银行"},
      {"我在银行工作", 5, "工作"},
      {"我在银行工作", 0, "我"},
      {"(1999)", 2, ""},
      {"", 0, ""},
      {"word", 99, "word"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(pointer::WordInLine(QString::fromUtf8(c.line), c.index, exists),
              QString::fromUtf8(c.word));
  }
}

TEST(ChooseWordTest, APicturesWordsInReadingOrderTheNearestTheCentreFirst) {
  const auto exists = Headwords({"银行", "银行家"});
  const pointer::TPictureWords found = pointer::WordsOfPicture(Page(), QPoint(115, 27), exists);
  const QStringList expected = {"The", "dog", "international", "quoted",
                                "我",  "在",  "银行家",        "end"};
  EXPECT_EQ(found.words, expected);
  EXPECT_EQ(found.words.value(found.first), "quoted");
  EXPECT_EQ(pointer::WordsOfPicture({}, QPoint(), exists).first, -1);
}

TEST(ChooseWordTest, CleaningKeepsLettersApostrophesAndInnerHyphens) {
  const struct {
    const char* raw;
    const char* clean;
  } cases[] = {
      {"learners’", "learners"}, {"(word)", "word"}, {"well-known.", "well-known"},
      {"don’t", "don't"},        {"—", ""},          {"|word", "word"},
      {"“银行”", "银行"},        {"e.g.", "eg"},     {"-ing", "ing"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.raw);
    EXPECT_EQ(pointer::CleanWord(QString::fromUtf8(c.raw)), QString::fromUtf8(c.clean));
  }
}

TEST(PlacementTest, BelowTheLineAboveWhereNoRoomNeverOverIt) {
  const QRect room(0, 0, 1024, 768);
  const QSize popup(380, 280);
  const struct {
    QRect line;
    int x;
    bool below;
  } cases[] = {
      {QRect(100, 100, 300, 16), 200, true},
      {QRect(100, 600, 300, 16), 200, false},  // near the bottom: above
      {QRect(900, 100, 100, 16), 1000, true},  // near the right edge: moved left, still below
      {QRect(0, 0, 1024, 16), 0, true},
  };
  for (const auto& c : cases) {
    const QRect frame = pointer::PlaceBelowLine(c.line, c.x, popup, room);
    EXPECT_FALSE(frame.intersects(c.line));
    EXPECT_EQ(frame.top() > c.line.bottom(), c.below);
    EXPECT_TRUE(room.contains(frame));
  }
}

QByteArray Png(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

TEST(PictureTest, BadPicturesAreRefusedWithASentence) {
  QImage small(40, 20, QImage::Format_RGB32);
  small.fill(Qt::white);
  EXPECT_EQ(pointer::DecodePicture(Png(small)).size(), QSize(40, 20));
  // A PNG whose header claims 20000 x 20000 pixels: refused before anything that size is made.
  QByteArray huge = Png(small);
  const char size[] = {0, 0, 0x4E, 0x20, 0, 0, 0x4E, 0x20};
  huge.replace(16, 8, QByteArray(size, 8));
  const quint32 crc = qToBigEndian(
      static_cast<quint32>(crc32(0, reinterpret_cast<const Bytef*>(huge.constData() + 12), 17)));
  huge.replace(29, 4, QByteArray(reinterpret_cast<const char*>(&crc), 4));
  const struct {
    QByteArray bytes;
    const char* says;
  } cases[] = {
      {QByteArray(), "这不是图片"},
      {QByteArray("%PDF-1.4 not a picture"), "这不是图片"},
      {Png(small).left(40), "这不是图片"},
      {huge, "图片太大"},
      {QByteArray(pointer::kMostPictureBytes + 1, 'x'), "图片太大"},
  };
  for (const auto& c : cases) {
    try {
      pointer::DecodePicture(c.bytes);
      ADD_FAILURE() << "accepted " << c.bytes.left(16).toHex().constData();
    } catch (const pointer::EPictureRefused& refused) {
      EXPECT_TRUE(QString::fromUtf8(refused.what()).startsWith(QString::fromUtf8(c.says)))
          << refused.what();
    }
  }
}

}  // namespace
