#include "tests/support/TextPicture.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace testpicture {

namespace {

bool IsHan(QChar c) { return QChar::script(c.unicode()) == QChar::Script_Han; }

}  // namespace

QFont PixelFont(const QString& family, int pixels) {
  QFont font(family);
  font.setPixelSize(pixels);
  font.setStyleHint(QFont::AnyStyle, QFont::PreferDefault);
  return font;
}

TDrawn DrawLines(const QStringList& lines, const QFont& font, QColor ink, QColor ground,
                 int margin) {
  const QFontMetrics metrics(font);
  const int pitch = static_cast<int>(std::lround(metrics.height() * 1.4));
  int width = 0;
  for (const QString& line : lines) width = std::max(width, metrics.horizontalAdvance(line));
  TDrawn drawn;
  drawn.image = QImage(width + 2 * margin, static_cast<int>(lines.size()) * pitch + 2 * margin,
                       QImage::Format_RGB32);
  drawn.image.fill(ground);
  QPainter painter(&drawn.image);
  painter.setFont(font);
  painter.setPen(ink);
  for (int n = 0; n < lines.size(); ++n) {
    const QString& line = lines[n];
    const int baseline = margin + n * pitch + metrics.ascent();
    painter.drawText(margin, baseline, line);
    // Each word's box from the advance of the text before it.
    qsizetype start = 0;
    while (start < line.size()) {
      if (line[start].isSpace()) {
        ++start;
        continue;
      }
      qsizetype end = start + 1;
      if (!IsHan(line[start])) {
        while (end < line.size() && !line[end].isSpace() && !IsHan(line[end])) ++end;
      }
      const int left = margin + metrics.horizontalAdvance(line.left(start));
      const int right = margin + metrics.horizontalAdvance(line.left(end));
      drawn.words.push_back(
          {line.mid(start, end - start),
           QRect(left, baseline - metrics.ascent(), right - left, metrics.height()), n});
      start = end;
    }
  }
  return drawn;
}

}  // namespace testpicture
