#include "app/PointerLookup.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <exception>
#include <optional>
#include <utility>
#include <vector>

#include "app/ErrorHandler.h"
#include "app/SelectionPopup.h"
#include "desktop/AccessibleText.h"
#include "desktop/PortalScreenshot.h"
#include "desktop/ScreenStrip.h"
#include "pointer/OcrWorker.h"
#include "pointer/Picture.h"
#include "pointer/Recogniser.h"
#include "search/IndexedQuery.h"
#include "search/Query.h"
#include "store/StoreTable.h"
#include "store/gob.h"
#include "ui/Gbk.h"
#include "ui/Ports.h"

namespace app {

namespace {

// Longer than a frame: the learner is told the text is being read.
constexpr int kFrameMs = 16;
// The windows our popup covered paint themselves again once it is gone; the strip waits.
constexpr int kUncoverMs = 50;

double PixelRatio() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen != nullptr ? screen->devicePixelRatio() : 1.0;
}

// The server's pixels as Qt's.
QRect Logical(const QRect& rect) {
  const double ratio = PixelRatio();
  return QRect(QPoint(static_cast<int>(rect.x() / ratio), static_cast<int>(rect.y() / ratio)),
               QSize(std::max(1, static_cast<int>(rect.width() / ratio)),
                     std::max(1, static_cast<int>(rect.height() / ratio))));
}

// Qt's pixels as the server's.
QRect Physical(const QRect& rect) {
  const double ratio = PixelRatio();
  return QRect(
      QPoint(static_cast<int>(rect.x() * ratio), static_cast<int>(rect.y() * ratio)),
      QSize(static_cast<int>(rect.width() * ratio), static_cast<int>(rect.height() * ratio)));
}

// A line's worth of height around a point, where no line is known.
QRect AroundPoint(QPoint at) { return QRect(at - QPoint(0, 8), QSize(1, 16)); }

// What choose() raised (the headwords' store), as the popup says it.
QString Failure(const std::function<void()>& choose) {
  try {
    choose();
    return {};
  } catch (const std::exception& error) {
    return UserText(error);
  }
}

}  // namespace

pointer::THeadwordExists HeadwordExists() {
  auto index = std::make_shared<std::unique_ptr<TSQLiteDatabase>>();
  return [index](const QString& word) {
    const std::string term = search::SearchText(ui::ToGbk(word));
    if (term.empty()) return false;
    if (!*index) *index = std::make_unique<TSQLiteDatabase>(IndexStoreName, IndexStoreKey);
    return !search::FindRows(**index, search::QuickSearch(search::TQuickMode::Exact, term)).empty();
  };
}

// The readers of the desktop, used on the worker's thread only, kept from one look-up to the
// next (the X connection, the accessibility bus).
struct TPointerLookup::TDesktop {
  ui::TX11Screen screen;
  ui::TAccessibleText text;
};

// What a look-up found, chosen on the worker's thread (the headwords are asked there).
struct TPointerLookup::TAnswer {
  QString failure;
  bool picture = false;
  QPoint at;          // the pointer, in the server's pixels
  bool text = false;  // the program under the pointer gave its text
  QString word;       // empty: nothing to look up
  QRect place;        // of the word, in the server's pixels; invalid: not known
  pointer::TPictureWords found;
};

TPointerLookup::TPointerLookup(std::function<TSelectionPopup&()> popup, QObject* parent)
    : QObject(parent), popup_(std::move(popup)), worker_(std::make_unique<pointer::TOcrWorker>()) {
  waiting_.setSingleShot(true);
  waiting_.setInterval(kFrameMs);
  connect(&waiting_, &QTimer::timeout, this,
          [this] { popup_().SayAt(QStringLiteral("正在识别…"), waitingNear_); });
}

TPointerLookup::~TPointerLookup() {
  // The job under way finishes before anything it hands its answer to goes.
  worker_.reset();
}

void TPointerLookup::StartWaiting(const QRect& near) {
  waitingNear_ = near;
  waiting_.start();
}

void TPointerLookup::AtPointer() {
  const std::uint64_t asked = ++asked_;
  waiting_.stop();
  // A Wayland client sees neither the pointer nor other programs' pixels; XWayland's root shows
  // only its own windows.
  if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")) ||
      !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
    popup_().SayAt(QStringLiteral("Wayland 下读不到指针下的文字：请框出一块屏幕，用 "
                                  "--lookup-in-picture 查图片里的词"),
                   AroundPoint(QCursor::pos()));
    return;
  }
  if (!desktop_) desktop_ = std::make_shared<TDesktop>();
  // The program's own text first: it is read under our popup as well, which need not go.
  worker_->Post([this, asked, desktop = desktop_](pointer::TRecogniser&) {
    const pointer::THeadwordExists exists = HeadwordExists();
    TAnswer answer;
    std::optional<ui::TTextAtPoint> text;
    try {
      const std::optional<ui::TPointerPlace> place = desktop->screen.Pointer();
      if (!place) {
        answer.failure = QStringLiteral("读不到指针的位置：取词只在 X11 下可用");
      } else {
        answer.at = place->at;
        text = desktop->text.At(place->at, place->pid);
      }
    } catch (const std::exception& error) {
      answer.failure = UserText(error);
    }
    if (text) {
      answer.text = true;
      answer.place = text->character;
      answer.failure =
          Failure([&] { answer.word = pointer::WordInLine(text->line, text->index, exists); });
    }
    QMetaObject::invokeMethod(
        this,
        [this, asked, answer = std::move(answer)] {
          if (answer.text || !answer.failure.isEmpty()) {
            Answered(asked, answer);
          } else if (asked == asked_) {
            Uncover(asked, answer.at);
          }
        },
        Qt::QueuedConnection);
  });
}

void TPointerLookup::Uncover(std::uint64_t asked, QPoint at) {
  TSelectionPopup& popup = popup_();
  // The strip is of the page under our popup, not of the popup: cut short of it, or where it
  // lies over the line pointed at, it goes, and the windows it covered paint themselves again
  // first.
  std::optional<QRect> strip = ui::StripAround(at);
  if (popup.isVisible()) strip = ui::StripBeside(at, Physical(popup.frameGeometry()));
  if (!strip) {
    popup.hide();
    QTimer::singleShot(kUncoverMs, this, [this, asked, at] {
      if (asked == asked_) ReadPixels(asked, at, ui::StripAround(at));
    });
    return;
  }
  ReadPixels(asked, at, *strip);
}

void TPointerLookup::ReadPixels(std::uint64_t asked, QPoint at, const QRect& rect) {
  worker_->Post([this, asked, at, rect, desktop = desktop_](pointer::TRecogniser& recogniser) {
    const pointer::THeadwordExists exists = HeadwordExists();
    TAnswer answer;
    answer.at = at;
    try {
      const ui::TStrip strip = desktop->screen.Grab(rect);
      // Taken: the popup may now say that it reads.
      QMetaObject::invokeMethod(
          this,
          [this, asked, at] {
            if (asked == asked_) StartWaiting(Logical(AroundPoint(at)));
          },
          Qt::QueuedConnection);
      answer.failure = strip.failure;
      if (!strip.image.isNull()) {
        const std::vector<pointer::TWord> words =
            pointer::ReadAround(recogniser, strip.image, at - strip.origin);
        answer.failure = Failure([&] {
          if (const auto chosen = pointer::ChooseWord(words, at - strip.origin, exists)) {
            answer.word = chosen->word;
            answer.place = (chosen->line | chosen->box).translated(strip.origin);
          }
        });
      }
    } catch (const std::exception& error) {
      answer.failure = UserText(error);
    }
    PostAnswer(asked, std::move(answer));
  });
}

void TPointerLookup::InPicture(const QByteArray& bytes) {
  ReadPicture([bytes] { return pointer::DecodePicture(bytes); });
}

void TPointerLookup::InClipboard(ui::IClipboard& clipboard) {
  QImage image = clipboard.Image();
  if (image.isNull()) {
    ++asked_;
    waiting_.stop();
    popup_().SayAt(QStringLiteral("剪贴板里没有图片：先复制一张图片或截图，再查图片里的词"),
                   AroundPoint(QCursor::pos()));
    return;
  }
  ReadPicture([image = std::move(image)] { return pointer::BoundedPicture(image); });
}

void TPointerLookup::InScreenshot(ui::IScreenshot* screenshot, QWidget* window) {
  const std::uint64_t asked = ++asked_;
  waiting_.stop();
  if (screenshot == nullptr) {
    popup_().SayAt(QStringLiteral("这个桌面不能替词典截图：请截图后复制，再查剪贴板里的图片"),
                   AroundPoint(QCursor::pos()));
    return;
  }
  screenshot->Take(window, [self = QPointer<TPointerLookup>(this),
                            asked](const ui::IScreenshot::TShot& shot) {
    if (!self || asked != self->asked_) return;
    using TShotAnswer = ui::IScreenshot::TShot::TAnswer;
    // A box the learner did not draw is no question.
    if (shot.answer == TShotAnswer::Declined) return;
    if (shot.answer == TShotAnswer::Taken) {
      self->InPicture(shot.picture);
      return;
    }
    self->popup_().SayAt(QStringLiteral("截图没有成功：") + shot.why, AroundPoint(QCursor::pos()));
  });
}

void TPointerLookup::ReadPicture(std::function<QImage()> picture) {
  const std::uint64_t asked = ++asked_;
  StartWaiting(AroundPoint(QCursor::pos()));
  worker_->Post([this, asked, picture = std::move(picture)](pointer::TRecogniser& recogniser) {
    const pointer::THeadwordExists exists = HeadwordExists();
    TAnswer answer;
    answer.picture = true;
    try {
      const QImage read = picture();
      const std::vector<pointer::TWord> words = pointer::ReadPicture(recogniser, read);
      answer.failure = Failure([&] {
        answer.found =
            pointer::WordsOfPicture(words, QPoint(read.width() / 2, read.height() / 2), exists);
      });
    } catch (const std::exception& error) {
      answer.failure = UserText(error);
    }
    PostAnswer(asked, std::move(answer));
  });
}

void TPointerLookup::PostAnswer(std::uint64_t asked, TAnswer answer) {
  QMetaObject::invokeMethod(
      this, [this, asked, answer = std::move(answer)] { Answered(asked, answer); },
      Qt::QueuedConnection);
}

void TPointerLookup::Answered(std::uint64_t asked, const TAnswer& answer) {
  if (asked != asked_) return;
  waiting_.stop();
  TSelectionPopup& popup = popup_();
  const QRect near = answer.picture ? AroundPoint(QCursor::pos()) : Logical(AroundPoint(answer.at));
  // Whoever reads elsewhere is not interrupted by a box: a failure is the popup's text.
  if (!answer.failure.isEmpty()) {
    popup.SayAt(answer.failure, near);
  } else if (answer.picture) {
    popup.ShowPictureWords(answer.found.words, answer.found.first, near);
  } else if (answer.text) {
    popup.ShowWordAt(answer.word, answer.place.isValid() ? Logical(answer.place) : near);
  } else if (!answer.word.isEmpty()) {
    popup.ShowWordAt(answer.word, Logical(answer.place));
  } else {
    popup.SayAt(QStringLiteral("指针下没有可查的文字"), near);
  }
}

}  // namespace app
