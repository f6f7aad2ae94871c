#pragma once

// A picture handed in by the learner (a file, standard input, the clipboard), decoded in
// memory with bounds: a file that is no picture or a picture too large to read in a moment is
// refused with a sentence the popup shows.

#include <QByteArray>
#include <QImage>
#include <stdexcept>

namespace pointer {

class EPictureRefused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Past these a picture is refused: reading the text of more takes longer than a learner waits.
constexpr qint64 kMostPictureBytes = 32 * 1024 * 1024;
constexpr qint64 kMostPicturePixels = 16'000'000;

// bytes as a picture (PNG, JPEG, BMP, GIF..., whatever Qt reads). Throws EPictureRefused.
QImage DecodePicture(const QByteArray& bytes);
// A picture already decoded (the clipboard's), refused as DecodePicture refuses one too large.
QImage BoundedPicture(QImage picture);

}  // namespace pointer
