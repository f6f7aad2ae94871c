/*
 * Decodes a learner's picture in memory, refusing it with EPictureRefused when it has too many
 * bytes, is no picture, or has too many pixels. DecodePicture ends in BoundedPicture, which also
 * bounds pictures decoded elsewhere.
 */
#include "pointer/Picture.h"

#include <QBuffer>
#include <QImageReader>
#include <string>
#include <utility>

namespace pointer {

QImage DecodePicture(const QByteArray& bytes) {
  if (bytes.size() > kMostPictureBytes) {
    throw EPictureRefused("图片太大：文件最多 32 MB");
  }
  // QBuffer takes a non-const QByteArray pointer, so the bytes are copied first.
  QByteArray data = bytes;
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  // The size a header claims is checked before anything of that size is made.
  const QSize size = reader.canRead() ? reader.size() : QSize();
  if (!size.isValid() && !reader.canRead()) throw EPictureRefused("这不是图片");
  if (size.isValid() && qint64{size.width()} * size.height() > kMostPicturePixels) {
    throw EPictureRefused("图片太大：" + std::to_string(size.width()) + "×" +
                          std::to_string(size.height()) + " 像素，最多 1600 万像素");
  }
  // The limit is global to QImageReader and given in MB: 16,000,000 × 4 bytes ≈ 61 MB, plus 1,
  // gives 62.
  QImageReader::setAllocationLimit(int((kMostPicturePixels * 4) / (1024 * 1024)) + 1);
  QImage image = reader.read();
  if (image.isNull()) throw EPictureRefused("这不是图片");
  return BoundedPicture(std::move(image));
}

QImage BoundedPicture(QImage picture) {
  if (qint64{picture.width()} * picture.height() > kMostPicturePixels) {
    throw EPictureRefused("图片太大：最多 1600 万像素");
  }
  return picture;
}

}  // namespace pointer
