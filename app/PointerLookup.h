#pragma once

// The look-up of the word under the pointer and of the words in a picture: what pointer/ reads
// off the interface thread, chosen with the dictionary's headwords and shown in the popup.

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>

#include "pointer/WordChoice.h"

namespace pointer {
class TOcrWorker;
}
namespace ui {
class IClipboard;
class IScreenshot;
}  // namespace ui

namespace app {

class TSelectionPopup;

// Whether a text is one of our headwords, asked on one connection to the word index opened at
// the first question and closed with the last copy of the answer: made anew for each look-up,
// so that no store stays open between the learner's actions. Store errors are raised.
pointer::THeadwordExists HeadwordExists();

class TPointerLookup : public QObject {
  Q_OBJECT
 public:
  // popup gives the popup, made when first needed.
  TPointerLookup(std::function<TSelectionPopup&()> popup, QObject* parent);
  ~TPointerLookup() override;

  void AtPointer();
  void InPicture(const QByteArray& bytes);
  // The picture the clipboard holds; the popup says so when it holds none.
  void InClipboard(ui::IClipboard& clipboard);
  // A picture the learner takes through the desktop (null: there is no way), its dialog over
  // window.
  void InScreenshot(ui::IScreenshot* screenshot, QWidget* window);

 private:
  struct TDesktop;
  struct TAnswer;
  // Where the program under the pointer gave no text: our popup out of the way, then the
  // pixels around at (the server's pixels).
  void Uncover(std::uint64_t asked, QPoint at);
  void ReadPixels(std::uint64_t asked, QPoint at, const QRect& strip);
  void Answered(std::uint64_t asked, const TAnswer& answer);
  // From the worker's thread: answer goes to Answered on ours.
  void PostAnswer(std::uint64_t asked, TAnswer answer);
  void StartWaiting(const QRect& near);
  // picture() gives the picture on the worker's thread, or throws why there is none to read.
  void ReadPicture(std::function<QImage()> picture);

  std::function<TSelectionPopup&()> popup_;
  std::unique_ptr<pointer::TOcrWorker> worker_;
  std::shared_ptr<TDesktop> desktop_;
  std::uint64_t asked_ = 0;
  // "正在识别…" once a look-up takes longer than a frame.
  QTimer waiting_;
  QRect waitingNear_;
};

}  // namespace app
