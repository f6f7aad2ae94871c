#include "app/SelectionPopup.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <exception>
#include <memory>
#include <utility>
#include <vector>

#include "app/Images.h"
#include "app/ReaderText.h"
#include "app/RecordingPlayer.h"
#include "app/Services.h"
#include "desktop/PointerButtons.h"
#include "entry/PageBuilder.h"
#include "entry/Voice.h"
#include "lookup/Lookup.h"
#include "pointer/Placement.h"
#include "search/Query.h"
#include "shelf/ArticleSection.h"
#include "ui/EmbeddedWB.h"
#include "ui/Files.h"
#include "ui/Gbk.h"

namespace app {

namespace {

const QSize kPopupSize(380, 280);
// Off the pointer, so the popup never lands under it (where it would count as entered).
const QPoint kOffset(14, 18);
// A hand holds a click down longer than this; a program's instant click can slip between looks.
constexpr int kClickPollMs = 30;
// The popup's application id on Wayland, for the compositor's rules.
constexpr char kWaylandAppId[] = "qinghe-dict-popup";
// Room for the text looked up beside the buttons, in pixels.
constexpr int kLabelWidth = 190;
// Where clicks elsewhere cannot be seen: long enough to read a short entry, as a notification
// stays a while; the pointer over it keeps it.
constexpr int kUnattendedMs = 10000;
// The compositor hands the selection over as the focus comes, within a few frames; a popup
// still waiting after this was not given the focus.
constexpr int kAwaitMs = 1000;

std::int64_t NowMs() {
  static QElapsedTimer clock;
  if (!clock.isValid()) clock.start();
  return clock.elapsed();
}

}  // namespace

TSelectionPopup::TSelectionPopup(const TServices& services, const TErrorHandler& errors,
                                 const lookup::TLookup& look,
                                 std::function<void(const QString&)> showInMain)
    : QFrame(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::WindowDoesNotAcceptFocus),
      services_(services),
      errors_(errors),
      look_(look),
      showInMain_(std::move(showInMain)),
      // Its own page beside the ring's, so the main window's pages stay as they are.
      pagePath_(services.pageFolder + "html/popup.html") {
  setObjectName(QStringLiteral("SelectionPopup"));
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFrameStyle(QFrame::Box | QFrame::Plain);
  setLineWidth(1);
  setFixedSize(kPopupSize);
  setWindowTitle(QApplication::applicationName());

  View = new ui::TEmbeddedWB(this);
  View->setFrameShape(QFrame::NoFrame);
  SpeakButton = new QToolButton(this);
  SpeakButton->setIcon(SpeakerImage());
  SpeakButton->setIconSize(QSize(16, 16));
  SpeakButton->setAutoRaise(true);
  SpeakButton->setToolTip(QStringLiteral("朗读单词"));
  TextLabel = new QLabel(this);
  TextLabel->setTextFormat(Qt::PlainText);
  MainButton = new QPushButton(QStringLiteral("在主窗口中查看"), this);
  auto* buttons = new QHBoxLayout;
  buttons->setContentsMargins(4, 0, 4, 4);
  buttons->addWidget(SpeakButton);
  buttons->addWidget(TextLabel, 1);
  buttons->addWidget(MainButton);
  WordsLabel = new QLabel(this);
  WordsLabel->setWordWrap(true);
  WordsLabel->setTextFormat(Qt::RichText);
  WordsLabel->setContentsMargins(4, 2, 4, 0);
  WordsLabel->hide();
  connect(WordsLabel, &QLabel::linkActivated, this, [this](const QString& link) {
    const int index = link.toInt();
    if (index < 0 || index >= pictureWords_.size()) return;
    ShowWordsLabel(index);
    Show(pictureWords_[index]);
  });
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(1, 1, 1, 1);
  layout->setSpacing(2);
  layout->addWidget(WordsLabel);
  layout->addWidget(View, 1);
  layout->addLayout(buttons);

  NoClicksOutside = QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
  unattended_.setSingleShot(true);
  unattended_.setInterval(kUnattendedMs);
  connect(&unattended_, &QTimer::timeout, this, [this] { Unattended(); });
  await_.setSingleShot(true);
  await_.setInterval(kAwaitMs);
  connect(&await_, &QTimer::timeout, this, [this] { errors_.Run([this] { AwaitOver(); }); });
  clicks_.setInterval(kClickPollMs);
  connect(&clicks_, &QTimer::timeout, this, [this] { WatchClicksOutside(); });
  connect(SpeakButton, &QToolButton::clicked, this, [this] { errors_.Run([this] { Speak(); }); });
  connect(MainButton, &QPushButton::clicked, this, [this] {
    const QString text = text_;
    hide();
    showInMain_(text);
  });
  // A word-form link leads on inside the popup.
  connect(View, &ui::TEmbeddedWB::WordLinkClicked, this, [this](const QString& word) {
    // The popup shows the user's dictionaries unfolded.
    if (const auto sound = shelf::SoundTarget(word)) {
      if (PlaySound) PlaySound(sound->id, sound->name);
    } else if (shelf::FoldTarget(word) == 0) {
      Show(word);
    }
  });
}

TSelectionPopup::~TSelectionPopup() = default;

void TSelectionPopup::SelectionChanged(const QString& selection) {
  const std::optional<QString> text = filter_.Accept(selection, NowMs());
  if (text) ShowFor(*text, QCursor::pos());
}

void TSelectionPopup::SelectionAsked(const QString& selection) {
  WordsLabel->hide();
  if (const std::optional<QString> text = SelectionTextToLookUp(selection)) {
    ShowFor(*text, QCursor::pos());
    return;
  }
  ShowLookedUp(QString());
  title_.clear();
  recording_.reset();
  Say(QStringLiteral("没有选中可查的文字"));
  Present(QCursor::pos());
}

void TSelectionPopup::AwaitSelection(ui::TSelectionWatch& watch) {
  EndAwait();
  ShowLookedUp(QString());
  title_.clear();
  recording_.reset();
  Say(QStringLiteral("正在读取选中的文字…"));
  Present(QCursor::pos());
  awaited_ = &watch;
  // Listened for before the focus is asked for, which may bring the selection at once.
  awaitedChange_ =
      connect(&watch, &ui::TSelectionWatch::Changed, this, [this](const QString& text) {
        errors_.Run([&] {
          EndAwait();
          SelectionAsked(text);
        });
      });
  await_.start();
  // The one time the popup takes the focus: the compositor hands the selection only to the
  // focused client. Qt's Wayland window takes the caller's activation token from the
  // environment as it asks.
  if (QWindow* window = windowHandle()) window->setFlag(Qt::WindowDoesNotAcceptFocus, false);
  activateWindow();
}

void TSelectionPopup::AwaitOver() {
  const QPointer<ui::TSelectionWatch> watch = awaited_;
  EndAwait();
  // The focus came but nothing was handed over: the selection Qt holds is still the one of now.
  if (watch && !watch->WantsFocus()) {
    watch->Read([popup = QPointer<TSelectionPopup>(this)](const QString& text) {
      if (popup) popup->errors_.Run([&] { popup->SelectionAsked(text); });
    });
    return;
  }
  SelectionAsked(QString());
}

void TSelectionPopup::EndAwait() {
  await_.stop();
  disconnect(awaitedChange_);
  awaited_ = nullptr;
}

void TSelectionPopup::ShowFor(const QString& text, const QPoint& near) {
  WordsLabel->hide();
  Show(text);
  Present(near);
}

void TSelectionPopup::ShowWordAt(const QString& word, const QRect& line) {
  WordsLabel->hide();
  const std::optional<QString> text = SelectionTextToLookUp(word);
  if (!text) {
    SayAt(QStringLiteral("指针下没有可查的文字"), line);
    return;
  }
  Show(*text);
  PresentBelow(line);
}

void TSelectionPopup::SayAt(const QString& sentence, const QRect& line) {
  WordsLabel->hide();
  ShowLookedUp(QString());
  title_.clear();
  recording_.reset();
  Say(sentence);
  PresentBelow(line);
}

void TSelectionPopup::ShowPictureWords(const QStringList& words, int first, const QRect& near) {
  pictureWords_ = words;
  if (words.isEmpty() || first < 0 || first >= words.size()) {
    SayAt(QStringLiteral("图片里没有可查的文字"), near);
    return;
  }
  ShowWordsLabel(first);
  WordsLabel->show();
  Show(words[first]);
  PresentBelow(near);
}

void TSelectionPopup::ShowWordsLabel(int current) {
  QString html;
  for (int i = 0; i < pictureWords_.size(); ++i) {
    const QString word = pictureWords_[i].toHtmlEscaped();
    html += QStringLiteral("<a href=\"%1\">%2</a> ")
                .arg(i)
                .arg(i == current ? QStringLiteral("<b>") + word + QStringLiteral("</b>") : word);
  }
  WordsLabel->setText(html);
}

void TSelectionPopup::PresentBelow(const QRect& line) {
  const QScreen* screen = QGuiApplication::screenAt(line.center());
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  const QRect room =
      screen != nullptr ? screen->availableGeometry() : QRect(line.topLeft(), size());
  const int x = line.contains(QCursor::pos()) ? QCursor::pos().x() : line.center().x();
  move(pointer::PlaceBelowLine(line, x, size(), room).topLeft());
  placed_ = true;
  Present(line.center());
}

void TSelectionPopup::Present(const QPoint& near) {
  if (!isVisible() && !placed_) Place(near);
  placed_ = false;
  entered_ = false;
  // Shown without the focus; it may take it once the pointer has been over it.
  if (QWindow* window = windowHandle()) window->setFlag(Qt::WindowDoesNotAcceptFocus, true);
  if (!isVisible() && QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
    // A Wayland window can neither choose its place nor refuse the focus: the compositor
    // decides both. Under an application id of its own (Qt gives the one of the moment to a
    // window as it is shown) the user's rules can pick the popup out: no focus, a corner.
    const QString own = QGuiApplication::desktopFileName();
    QGuiApplication::setDesktopFileName(QLatin1String(kWaylandAppId));
    show();
    QGuiApplication::setDesktopFileName(own);
  } else {
    show();
  }
  raise();
  // Each look-up gives the reader the time again.
  if (NoClicksOutside) unattended_.start();
}

void TSelectionPopup::Unattended() {
  if (!entered_) hide();
}

void TSelectionPopup::Show(const QString& text) {
  ShowLookedUp(text);
  title_.clear();
  recording_.reset();
  SpeakButton->setToolTip(QStringLiteral("朗读单词"));
  try {
    lookup::TFoundEntry entry = look_.Find(text);
    // "Went" at the start of a sentence is the word went.
    if (const std::optional<QString> lowered = SentenceStartLowered(text);
        !entry.found && lowered) {
      lookup::TFoundEntry other = look_.Find(*lowered);
      if (other.found) {
        entry = std::move(other);
        ShowLookedUp(*lowered);
      }
    }
    const std::string& term = entry.term;
    const std::string title = entry.found ? ui::ToGbk(entry.title) : term;
    TPopupUserParts user = UserParts ? UserParts(title, entry.entryText) : TPopupUserParts();
    const std::string& section = user.section;
    if (!entry.found && section.empty()) {
      Say(QStringLiteral("没有找到：") + text);
      return;
    }
    if (!entry.found) entry.page = entry::ExpandMarkup(entry::BuildPage(term, ""));
    if (user.pending != 0) {
      pending_ = user.pending;
      pageWithout_ = entry.page;
      entryFound_ = entry.found;
    }
    if (!section.empty()) entry.page = entry::WithSection(entry.page, section);
    ShowPage(entry.page, std::move(user.recording));
    title_ = title;
    setWindowTitle(ui::FromGbk(title_));
  } catch (const std::exception& error) {
    // Whoever reads elsewhere is not interrupted by a box: the failure is the popup's text.
    Say(UserText(error));
  } catch (...) {
    Say(QStringLiteral("Unknown error"));
  }
}

void TSelectionPopup::ShowPage(const std::string& page,
                               std::optional<shelf::TRecording> recording) {
  ui::WriteFileBytes(pagePath_, page);
  View->Navigate(QDir::current().absoluteFilePath(ui::FromGbk(pagePath_)));
  recording_ = std::move(recording);
  if (recording_) SpeakButton->setToolTip(TRecordingPlayer::Hint(recording_));
}

void TSelectionPopup::UserPartsArrived(std::uint64_t pending) {
  if (pending == 0 || pending != pending_ || !ArrivedUserParts) return;
  pending_ = 0;
  try {
    TPopupUserParts user = ArrivedUserParts(pending, title_);
    // A dictionary had the word, but its link led nowhere.
    if (!entryFound_ && user.section.empty()) {
      title_.clear();
      Say(QStringLiteral("没有找到：") + text_);
      return;
    }
    const std::string page =
        user.section.empty() ? pageWithout_ : entry::WithSection(pageWithout_, user.section);
    // The same file: one look-up, one page.
    ShowPage(page, std::move(user.recording));
  } catch (const std::exception& error) {
    Say(UserText(error));
  } catch (...) {
    Say(QStringLiteral("Unknown error"));
  }
}

void TSelectionPopup::ShowLookedUp(const QString& text) {
  // Another look-up: the articles the last one waited for belong to another page.
  pending_ = 0;
  text_ = text;
  SetLabel(text);
}

void TSelectionPopup::ShowSoundFailure(const QString& why) { SetLabel(why); }

void TSelectionPopup::SetLabel(const QString& line) {
  // Whole in the tooltip when it does not fit.
  TextLabel->setText(TextLabel->fontMetrics().elidedText(line, Qt::ElideRight, kLabelWidth));
  TextLabel->setToolTip(line);
}

void TSelectionPopup::Say(const QString& line) {
  View->ShowText(line);
  setWindowTitle(QApplication::applicationName());
}

void TSelectionPopup::Place(const QPoint& near) {
  const QScreen* screen = QGuiApplication::screenAt(near);
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  QRect frame(near + kOffset, size());
  if (screen != nullptr) {
    const QRect room = screen->availableGeometry();
    // Past the right or the bottom edge it goes to the other side of the pointer.
    if (frame.right() > room.right()) frame.moveRight(near.x() - kOffset.x());
    if (frame.bottom() > room.bottom()) frame.moveBottom(near.y() - kOffset.y());
    frame.moveLeft(std::clamp(frame.left(), room.left(),
                              std::max(room.left(), room.right() - frame.width() + 1)));
    frame.moveTop(std::clamp(frame.top(), room.top(),
                             std::max(room.top(), room.bottom() - frame.height() + 1)));
  }
  move(frame.topLeft());
}

void TSelectionPopup::Speak() {
  // A click silences the recording as well as the voice.
  if (services_.sounds != nullptr) services_.sounds->Stop();
  if (recording_ && PlaySound &&
      PlaySound(recording_->source, QString::fromStdString(recording_->name))) {
    if (voiceChosen_) services_.speech->Speak(QString(), ui::SVSFPurgeBeforeSpeak);
    return;
  }
  if (services_.speech == nullptr) throw ui::EPlatformError("No speech service is available");
  if (!voiceChosen_) {
    entry::ChooseVoice(*services_.speech);
    voiceChosen_ = true;
  }
  services_.speech->Speak(QString(), ui::SVSFPurgeBeforeSpeak);
  if (search::TrimBlank(title_).empty()) return;
  services_.speech->Speak(ui::FromGbk(title_), ui::SVSFlagsAsync);
}

void TSelectionPopup::enterEvent(QEnterEvent* event) {
  QFrame::enterEvent(event);
  entered_ = true;
  unattended_.stop();
  if (QWindow* window = windowHandle()) {
    window->setFlag(Qt::WindowDoesNotAcceptFocus, false);
    activateWindow();
  }
}

void TSelectionPopup::leaveEvent(QEvent* event) {
  QFrame::leaveEvent(event);
  // A leave into one of its own children is no leave.
  if (entered_ && !rect().contains(mapFromGlobal(QCursor::pos()))) hide();
}

void TSelectionPopup::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    hide();
    return;
  }
  QFrame::keyPressEvent(event);
}

bool TSelectionPopup::event(QEvent* event) {
  if (event->type() == QEvent::WindowActivate) hadFocus_ = true;
  // Once it had the focus, the focus going elsewhere (a click outside) closes it: after the
  // pointer was over it, or wherever the focus is the one sign of a click elsewhere.
  if (event->type() == QEvent::WindowDeactivate && isVisible() &&
      (entered_ || (NoClicksOutside && hadFocus_))) {
    hide();
  }
  return QFrame::event(event);
}

void TSelectionPopup::WatchClicksOutside() {
  // A press that began before it showed (a selection still being dragged) is no click on it.
  const bool down = ui::PointerButtonDown();
  if (down && !buttonWasDown_ && !frameGeometry().contains(QCursor::pos())) hide();
  buttonWasDown_ = down;
}

void TSelectionPopup::showEvent(QShowEvent* event) {
  QFrame::showEvent(event);
  qApp->installEventFilter(this);
  buttonWasDown_ = ui::PointerButtonDown();
  clicks_.start();
}

void TSelectionPopup::hideEvent(QHideEvent* event) {
  // Sent away while it waited: nothing to show any more.
  EndAwait();
  clicks_.stop();
  unattended_.stop();
  qApp->removeEventFilter(this);
  entered_ = false;
  hadFocus_ = false;
  QFrame::hideEvent(event);
}

bool TSelectionPopup::eventFilter(QObject* watched, QEvent* event) {
  // A click in another of the program's windows closes it.
  if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType() &&
      static_cast<QWidget*>(watched)->window() != this) {
    hide();
  }
  return QFrame::eventFilter(watched, event);
}

}  // namespace app
