#pragma once

// Pictures of running text drawn by the tests themselves (QPainter), with every word's box:
// the material the pointer's look-up is tried and measured on.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>
#include <vector>

namespace testpicture {

struct TDrawnWord {
  QString text;  // as drawn, punctuation included
  QRect box;     // of the ink's line height around it
  int line = 0;
};

struct TDrawn {
  QImage image;
  std::vector<TDrawnWord> words;
};

// lines of text in font, one line each at 1.4 times the font's height, words split at spaces
// (Chinese lines: every character its own word), ink on ground, margin pixels around.
TDrawn DrawLines(const QStringList& lines, const QFont& font, QColor ink, QColor ground,
                 int margin = 16);

// A font of family at pixel size, hinted as the desktop draws.
QFont PixelFont(const QString& family, int pixels);

}  // namespace testpicture
