// The words of a picture from elsewhere than a file: the clipboard's picture, read through the
// same path as a picture file.

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include "app/SelectionPopup.h"
#include "pointer/Recogniser.h"
#include "tests/app/AppFixture.h"
#include "tests/support/TextPicture.h"
#include "ui/EmbeddedWB.h"

namespace {

constexpr int kWaitMs = 20000;

class PictureSourcesTest : public apptest::AppTest {
 protected:
  void SetUp() override {
    WriteMarker();
    WriteStores();
  }
  // The popup once it shows something other than that it reads.
  static bool Answered(const Tflexora& w) {
    return QTest::qWaitFor(
        [&] {
          return w.Popup() != nullptr && w.Popup()->isVisible() &&
                 w.Popup()->View->toPlainText() != QStringLiteral("正在识别…");
        },
        kWaitMs);
  }
  static bool CanRead() {
    pointer::TRecogniser recogniser;
    return recogniser.Has(pointer::TScript::Latin);
  }
};

TEST_F(PictureSourcesTest, TheClipboardsPictureIsReadAsAPictureFileIs) {
  const QImage words =
      testpicture::DrawLines({QStringLiteral("able bear cat")},
                             testpicture::PixelFont(QStringLiteral("DejaVu Sans"), 16), Qt::black,
                             Qt::white)
          .image;
  const struct {
    const char* what;
    QImage image;
    QString said;  // the popup's sentence; empty: the words found
  } cases[] = {
      {"nothing", QImage(),
       QStringLiteral("剪贴板里没有图片：先复制一张图片或截图，再查图片里的词")},
      {"too large", QImage(5000, 4000, QImage::Format_Mono),
       QStringLiteral("图片太大：最多 1600 万像素")},
      {"words", words, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.said.isEmpty() && !CanRead()) GTEST_SKIP() << "tesseract-ocr-eng is missing";
    clipboard.image = c.image;
    Tflexora w(services);
    w.LookUpClipboardPicture();
    ASSERT_TRUE(Answered(w));
    app::TSelectionPopup& popup = *w.Popup();
    if (!c.said.isEmpty()) {
      EXPECT_EQ(popup.View->toPlainText(), c.said);
      continue;
    }
    // The word nearest the picture's centre is looked up, the others are links.
    EXPECT_EQ(popup.windowTitle(), QStringLiteral("bear"));
    EXPECT_TRUE(popup.WordsLabel->text().contains(QStringLiteral("able")));
    EXPECT_TRUE(popup.WordsLabel->text().contains(QStringLiteral("cat")));
  }
  EXPECT_TRUE(dialogs.errors.empty());
}

}  // namespace
