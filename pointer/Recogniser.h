#pragma once

// Text on pixels through Tesseract. One engine per script, its model loaded on first use and
// kept warm while the text read is in its script; an engine is used by one thread at a time
// (TOcrWorker gives it one of its own).

#include <QImage>
#include <QPoint>
#include <QString>
#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

#include "pointer/WordChoice.h"

namespace pointer {

// The engine or its model is missing: the message says which Debian package brings it.
class EOcrUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class TScript { Latin, Chinese };

// A picture as the engine reads it best: grey, dark text on a light ground, the letters
// scaled to about 36 pixels from ascender to descender, with a margin of ground around.
struct TPrepared {
  QImage image;  // Format_Grayscale8
  double scale = 1;
  int margin = 0;
  bool blank = false;  // one colour: nothing to read
};
// focus: the pointer; the columns around it tell the ground and the letters' size (outside the
// picture: all of it does).
TPrepared Prepare(const QImage& picture, QPoint focus = QPoint(-1, -1));
// The median height of the runs of rows that hold ink in a grey picture of dark text on
// light, in pixels; 0 when none.
int InkHeight(const QImage& grey);

class TRecogniser {
 public:
  // dataPath: the folder of the .traineddata files; empty: TESSDATA_PREFIX, else Debian's.
  explicit TRecogniser(QString dataPath = {});
  ~TRecogniser();
  TRecogniser(const TRecogniser&) = delete;
  TRecogniser& operator=(const TRecogniser&) = delete;

  // Whether script's model is installed (nothing is loaded).
  bool Has(TScript script) const;
  // Whether script's engine is loaded.
  bool Holds(TScript script) const;
  // script's engine unloaded, its memory given back to the system.
  void Drop(TScript script);
  // The words of picture in reading order, in picture's pixels, words the engine doubts
  // little left out. strip: a few lines cut around the pointer (focus), read as one block; else
  // a page the engine lays out. Throws EOcrUnavailable when the model is missing.
  std::vector<TWord> Recognise(const QImage& picture, TScript script, bool strip,
                               QPoint focus = QPoint(-1, -1));

 private:
  struct TEngine;
  TEngine& Engine(TScript script);

  QString dataPath_;
  std::map<TScript, std::unique_ptr<TEngine>> engines_;
};

// The words of a strip cut around at: read as Latin text; where that finds no sure word at
// the point and the Chinese model is there, as Chinese. The model that read better stays
// loaded, the other goes; after Chinese, Chinese is read first, and kept where the word at the
// point is Han.
std::vector<TWord> ReadAround(TRecogniser& recogniser, const QImage& strip, QPoint at);
// The words of a whole picture: Latin, or Chinese when that reads it with more certainty; the
// model that read better stays loaded, the other goes.
std::vector<TWord> ReadPicture(TRecogniser& recogniser, const QImage& picture);

}  // namespace pointer
