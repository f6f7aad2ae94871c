// The tool bars' images: our own drawings where the icon theme has none, drawn at the scale
// asked for rather than enlarged from 16 pixels.

#include <gtest/gtest.h>

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QString>

#include "app/Images.h"

namespace {

// Pixels that are not fully transparent.
int Opaque(const QPixmap& pixmap) {
  const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
  int n = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) n += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
  }
  return n;
}

TEST(ToolImages, OurOwnWhereTheThemeHasNoneDrawnAtEveryScale) {
  const QString theme = QIcon::themeName();
  QIcon::setThemeName(QStringLiteral("no-such-theme"));
  for (const char* name : {"edit-copy", "audio-volume-high", "go-previous", "go-next", "starred",
                           "non-starred", "qinghe-dict-selection"}) {
    const QIcon icon = app::ToolImage(QString::fromLatin1(name));
    ASSERT_FALSE(icon.isNull()) << name;
    const QPixmap one = icon.pixmap(QSize(16, 16), 1.0);
    const QPixmap two = icon.pixmap(QSize(16, 16), 2.0);
    EXPECT_EQ(one.size(), QSize(16, 16)) << name;
    // Twice the pixels at twice the scale: drawn again, not enlarged.
    EXPECT_EQ(two.size(), QSize(32, 32)) << name;
    EXPECT_GT(Opaque(one), 10) << name;
    EXPECT_GT(Opaque(two), 3 * Opaque(one)) << name;
  }
  EXPECT_TRUE(app::ToolImage(QStringLiteral("no-such-image")).isNull());
  // The star tells saved from not saved.
  EXPECT_NE(app::StarImage(true).pixmap(16, 16).toImage(),
            app::StarImage(false).pixmap(16, 16).toImage());
  QIcon::setThemeName(theme);
}

}  // namespace
