#include <gtest/gtest.h>

#include <QPainter>
#include <QSet>
#include <QTemporaryDir>
#include <map>

#include "desktop/ScreenStrip.h"
#include "pointer/Recogniser.h"
#include "pointer/WordChoice.h"
#include "tests/support/TextPicture.h"

namespace {

using testpicture::DrawLines;
using testpicture::PixelFont;

// Running English text with the marks around words that a page has.
const QStringList kEnglish = {
    QStringLiteral("Learners often read pictures, scanned pages and slides;"),
    QStringLiteral("the dictionary shows each word's entry (quickly) below"),
    QStringLiteral("the line: \"Children learned the language of computers.\""),
};

// The word a reader means at a drawn word, read as the look-up reads it.
QString Meant(const testpicture::TDrawnWord& word) { return pointer::CleanWord(word.text); }

// The word chosen where the pointer rests on the middle of drawn, read from the strip the
// desktop would give.
QString Pointed(pointer::TRecogniser& recogniser, const QImage& page, QPoint at,
                const pointer::THeadwordExists& exists) {
  const QRect strip = ui::StripAround(at) & page.rect();
  const std::vector<pointer::TWord> words =
      pointer::ReadAround(recogniser, page.copy(strip), at - strip.topLeft());
  const auto chosen = pointer::ChooseWord(words, at - strip.topLeft(), exists);
  return chosen ? chosen->word : QString();
}

TEST(RecogniserTest, EnglishInThreeFamiliesTwoPolaritiesAndSmallSizes) {
  pointer::TRecogniser recogniser;
  if (!recogniser.Has(pointer::TScript::Latin)) GTEST_SKIP() << "tesseract-ocr-eng is missing";
  int tried = 0;
  QStringList missed;
  for (const char* family : {"DejaVu Serif", "DejaVu Sans", "DejaVu Sans Mono"}) {
    for (const int pixels : {11, 13, 16}) {
      for (const bool dark : {false, true}) {
        const testpicture::TDrawn drawn =
            DrawLines(kEnglish, PixelFont(family, pixels), dark ? Qt::white : Qt::black,
                      dark ? QColor(30, 30, 30) : Qt::white);
        // Every third word of each material: all of them make the measuring tool's table.
        for (std::size_t i = pixels % 3; i < drawn.words.size(); i += 3) {
          const QString meant = Meant(drawn.words[i]);
          if (meant.isEmpty()) continue;
          ++tried;
          const QString got =
              Pointed(recogniser, drawn.image, drawn.words[i].box.center(), nullptr);
          if (got.compare(meant, Qt::CaseInsensitive) != 0) {
            missed << QStringLiteral("%1 %2px%3: %4 -> %5")
                          .arg(family)
                          .arg(pixels)
                          .arg(dark ? " dark" : "")
                          .arg(meant, got);
          }
        }
      }
    }
  }
  ASSERT_GT(tried, 50);
  // At least 97 of 100 words, as the learner is promised.
  EXPECT_LE(missed.size() * 100, tried * 3) << missed.join(u'\n').toStdString();
}

TEST(RecogniserTest, ChineseGivesTheLongestHeadwordOverTheCharacter) {
  pointer::TRecogniser recogniser;
  if (!recogniser.Has(pointer::TScript::Chinese)) {
    GTEST_SKIP() << "tesseract-ocr-chi-sim is missing";
  }
  QSet<QString> headwords;
  for (const char* word : {"银行", "工作", "学生", "图书馆", "中国", "词典", "今天", "下雨"}) {
    headwords.insert(QString::fromUtf8(word));
  }
  const auto exists = [&](const QString& word) { return headwords.contains(word); };
  const QStringList lines = {QString::fromUtf8("我们在银行工作，学生去图书馆。"),
                             QString::fromUtf8("中国的词典今天很好，明天下雨。")};
  int tried = 0;
  QStringList missed;
  for (const int pixels : {14, 16}) {
    for (const bool dark : {false, true}) {
      const testpicture::TDrawn drawn =
          DrawLines(lines, PixelFont(QStringLiteral("WenQuanYi Micro Hei"), pixels),
                    dark ? Qt::white : Qt::black, dark ? QColor(30, 30, 30) : Qt::white);
      std::map<int, qsizetype> next;  // each line's characters drawn so far
      for (const testpicture::TDrawnWord& word : drawn.words) {
        const qsizetype at = next[word.line]++;
        if (pointer::CleanWord(word.text).isEmpty()) continue;
        // What a reader means by the character: the headword over it, else the character.
        const QString line = lines[word.line];
        const pointer::TSpan cover = pointer::ChineseCover(line, at, exists);
        const QString meant = line.mid(cover.start, cover.length);
        ++tried;
        const QString got = Pointed(recogniser, drawn.image, word.box.center(), exists);
        if (got != meant) missed << meant + QStringLiteral(" -> ") + got;
      }
    }
  }
  ASSERT_GT(tried, 40);
  EXPECT_LE(missed.size() * 100, tried * 10) << missed.join(u'\n').toStdString();
}

TEST(RecogniserTest, APictureReadsInOrderAndBlankOrMissingDataSaySo) {
  pointer::TRecogniser recogniser;
  if (!recogniser.Has(pointer::TScript::Latin)) GTEST_SKIP() << "tesseract-ocr-eng is missing";
  const testpicture::TDrawn drawn =
      DrawLines(kEnglish, PixelFont(QStringLiteral("DejaVu Sans"), 14), Qt::black, Qt::white);
  const pointer::TPictureWords found = pointer::WordsOfPicture(
      pointer::ReadPicture(recogniser, drawn.image), drawn.image.rect().center(), nullptr);
  QStringList meant;
  QString middle;
  qint64 nearest = INT64_MAX;
  for (const auto& word : drawn.words) {
    meant << Meant(word);
    const QPoint d = word.box.center() - drawn.image.rect().center();
    if (qint64{d.x()} * d.x() + qint64{d.y()} * d.y() < nearest) {
      nearest = qint64{d.x()} * d.x() + qint64{d.y()} * d.y();
      middle = Meant(word);
    }
  }
  EXPECT_EQ(found.words, meant);
  EXPECT_EQ(found.words.value(found.first), middle);

  QImage blank(480, 96, QImage::Format_RGB32);
  blank.fill(QColor(200, 210, 220));
  EXPECT_TRUE(pointer::ReadAround(recogniser, blank, QPoint(240, 48)).empty());

  QTemporaryDir empty;
  pointer::TRecogniser without(empty.path());
  EXPECT_FALSE(without.Has(pointer::TScript::Latin));
  try {
    without.Recognise(drawn.image, pointer::TScript::Latin, true);
    ADD_FAILURE() << "read without a model";
  } catch (const pointer::EOcrUnavailable& missing) {
    EXPECT_NE(std::string(missing.what()).find("tesseract-ocr-eng"), std::string::npos);
  }
}

}  // namespace

// Our popup below or above the line pointed at: the strip stops short of it, and the word is
// read from the page; over the line itself the popup must go first.
TEST(RecogniserTest, TheStripKeepsClearOfOurPopup) {
  pointer::TRecogniser recogniser;
  if (!recogniser.Has(pointer::TScript::Latin)) GTEST_SKIP() << "tesseract-ocr-eng is missing";
  const testpicture::TDrawn drawn =
      DrawLines(kEnglish, PixelFont(QStringLiteral("DejaVu Sans"), 14), Qt::black, Qt::white);
  const auto& word = drawn.words[std::size_t{12}];  // "word's", on the middle line
  ASSERT_EQ(word.line, 1);
  const QPoint at = word.box.center();
  const QRect line = word.box.adjusted(-200, 0, 200, 0);
  struct TCase {
    const char* name;
    QRect popup;
    bool beside;
  };
  const std::vector<TCase> cases = {
      {"below", QRect(QPoint(at.x() - 60, line.bottom() + 5), QSize(220, 90)), true},
      {"above", QRect(QPoint(at.x() - 60, line.top() - 95), QSize(220, 90)), true},
      {"over the line", QRect(QPoint(at.x() - 60, line.top() + 2), QSize(220, 90)), false},
      {"far away", QRect(QPoint(at.x() + 900, at.y()), QSize(220, 90)), true},
  };
  for (const TCase& one : cases) {
    SCOPED_TRACE(one.name);
    const std::optional<QRect> strip = ui::StripBeside(at, one.popup);
    ASSERT_EQ(strip.has_value(), one.beside);
    if (!strip) continue;
    EXPECT_FALSE(strip->intersects(one.popup));
    // The popup's own text where it stands: none of it may reach the strip.
    QImage page = drawn.image.copy();
    QPainter painter(&page);
    painter.fillRect(one.popup, QColor(40, 40, 40));
    painter.setPen(Qt::white);
    painter.setFont(PixelFont(QStringLiteral("DejaVu Sans"), 14));
    painter.drawText(one.popup, Qt::AlignLeft | Qt::TextWordWrap, "entry popup words here");
    painter.end();
    const QRect cut = *strip & page.rect();
    const auto chosen =
        pointer::ChooseWord(pointer::ReadAround(recogniser, page.copy(cut), at - cut.topLeft()),
                            at - cut.topLeft(), nullptr);
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(chosen->word, Meant(word));
  }
}

// One model at a time, the one of the text last read: after Chinese, Chinese is read first and
// English still read right; after English the Chinese model is gone.
TEST(RecogniserTest, OneModelAtATimeTheOneOfTheLastText) {
  pointer::TRecogniser recogniser;
  if (!recogniser.Has(pointer::TScript::Chinese)) {
    GTEST_SKIP() << "tesseract-ocr-chi-sim is missing";
  }
  using pointer::TScript;
  const testpicture::TDrawn chinese =
      DrawLines({QString::fromUtf8("中国的词典今天很好")},
                PixelFont(QStringLiteral("WenQuanYi Micro Hei"), 16), Qt::black, Qt::white);
  const testpicture::TDrawn english =
      DrawLines(kEnglish, PixelFont(QStringLiteral("DejaVu Sans"), 14), Qt::black, Qt::white);
  const auto& han = chinese.words[std::size_t{3}];   // 词
  const auto& word = english.words[std::size_t{9}];  // dictionary
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    EXPECT_EQ(Pointed(recogniser, chinese.image, han.box.center(), nullptr),
              QString::fromUtf8("词"));
    EXPECT_TRUE(recogniser.Holds(TScript::Chinese));
    EXPECT_FALSE(recogniser.Holds(TScript::Latin));
    EXPECT_EQ(Pointed(recogniser, english.image, word.box.center(), nullptr), Meant(word));
    EXPECT_TRUE(recogniser.Holds(TScript::Latin));
    EXPECT_FALSE(recogniser.Holds(TScript::Chinese));
  }
}
