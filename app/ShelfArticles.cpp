#include "app/ShelfArticles.h"

// The articles of the user's dictionaries after the entry on show, their strip and their frame.

#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QToolButton>
#include <QUrl>
#include <cstdint>
#include <exception>

#include "app/ErrorHandler.h"
#include "app/RecordingPlayer.h"
#include "app/SelectionPopup.h"
#include "app/Services.h"
#include "entry/Card.h"
#include "entry/PageBuilder.h"
#include "lookup/Lookup.h"
#include "shelf/ArticleSection.h"
#include "shelf/Shelf.h"
#include "ui/Appearance.h"
#include "ui/Controls.h"
#include "ui/EmbeddedWB.h"
#include "ui/Files.h"
#include "ui/Gbk.h"
#include "ui/PageZoom.h"

namespace {

// The entry frame's page area, and the strip of dictionaries over it when it is shown.
const QRect kViewArea(8, 20, 473, 398);
constexpr int kStripHeight = 24;
// The status line over the bottom of the entry view.
constexpr int kStatusHeight = 20;

// The word of an entry:// or bword:// link of the frame; empty for any other.
QString LinkWord(const QUrl& link) {
  const QString scheme = link.scheme().toLower();
  if (scheme != QLatin1String("entry") && scheme != QLatin1String("bword")) return {};
  // The frame hands the word whole as the path; a link read the usual way has it as the host.
  return link.path().isEmpty() ? link.host() : link.path();
}

}  // namespace

namespace app {

TShelfArticles::TShelfArticles(TWidgets widgets, const TServices& services,
                               const TErrorHandler& errors, lookup::TLookup& look,
                               shelf::TShelf& shelf, TRecordingPlayer& recordings,
                               TFollowWord followWord, TOthersArrived othersArrived)
    : widgets_(widgets),
      services_(services),
      errors_(errors),
      look_(look),
      shelf_(shelf),
      recordings_(recordings),
      followWord_(std::move(followWord)),
      othersArrived_(std::move(othersArrived)) {
  recordings_.Failed = [this](const QString& why) { ShowSoundFailure(why); };
  connect(&recordings_, &TRecordingPlayer::AccentChanged, this, [this] {
    // Articles still to come choose their recording as they arrive.
    if (look_.LookupState.CurrentWord.empty() || !shelf_.HasOpen() || pendingRead_ != 0) return;
    ChooseRecording(shelf_.Find({look_.Word().toStdString()}));
  });
  strip_ = new QWidget(&widgets_.frame);
  strip_->setGeometry(kViewArea.x(), kViewArea.y(), kViewArea.width(), kStripHeight - 2);
  auto* strip = new QHBoxLayout(strip_);
  strip->setContentsMargins(0, 0, 0, 0);
  strip->setSpacing(2);
  strip_->hide();
  soundStatus_ = new QLabel(&widgets_.frame);
  soundStatus_->setGeometry(kViewArea.x(), kViewArea.bottom() + 1 - kStatusHeight,
                            kViewArea.width(), kStatusHeight);
  soundStatus_->setAutoFillBackground(true);
  soundStatus_->setBackgroundRole(QPalette::ToolTipBase);
  soundStatus_->setForegroundRole(QPalette::ToolTipText);
  soundStatus_->setContentsMargins(4, 0, 4, 0);
  soundStatus_->hide();
  connect(&shelf_, &shelf::TShelf::Arrived, this,
          [this](std::uint64_t sequence) { errors_.Run([&] { ArticlesArrived(sequence); }); });
  connect(&shelf_, &shelf::TShelf::SaveFailed, this,
          [this](const QString& message) { errors_.Show(EUserError(message)); });
  // Images of the articles in our page come from their dictionaries.
  widgets_.view.Resources = [this](const QUrl& name) -> std::optional<QByteArray> {
    const QString path = name.path();
    const qsizetype slash = path.indexOf(QLatin1Char('/'));
    const userdict::TUserDictionary* d = shelf_.Dictionary(path.left(slash).toInt());
    if (d == nullptr || slash < 0) return std::nullopt;
    try {
      if (auto bytes = d->Resource(path.mid(slash + 1).toStdString()))
        return QByteArray::fromStdString(*bytes);
    } catch (const std::exception&) {
      // A damaged resource shows as a missing picture.
    }
    return std::nullopt;
  };
}

TShelfArticles::~TShelfArticles() {
  // The player outlives the window's parts.
  recordings_.Failed = nullptr;
}

void TShelfArticles::ShowPage(const std::string& page, const std::vector<std::string>& words) {
  ShowPage(page, words, look_.Articles(words, shelf::TReader::Window));
}

void TShelfArticles::ShowPage(const std::string& page, const std::vector<std::string>& words,
                              shelf::TLookUp look) {
  // A new entry: what went wrong with the last one's recording no longer applies.
  soundStatus_->hide();
  pendingRead_ = look.pending ? look.sequence : 0;
  if (look.pending || !look.found.empty()) {
    // Kept for folding a bar, which only a page with articles has, and for the articles
    // still to come.
    lastPage_ = page;
    lastWords_ = words;
  }
  WritePage(page, std::move(look.found), look.pending, false);
}

void TShelfArticles::ArticlesArrived(std::uint64_t sequence) {
  if (sequence == 0) return;
  if (sequence == pendingRead_) {
    pendingRead_ = 0;
    std::vector<shelf::TFound> found;
    try {
      found = shelf_.Arrival(sequence);
    } catch (...) {
      // The note of articles to come goes; the error box says why none came.
      WritePage(lastPage_, {}, false, true);
      throw;
    }
    // Into the file on show: one look-up, one file of the ring.
    WritePage(lastPage_, std::move(found), false, true);
    return;
  }
  if (othersArrived_) othersArrived_(sequence);
}

void TShelfArticles::WritePage(const std::string& page, std::vector<shelf::TFound> found,
                               bool pending, bool sameFile) {
  ChooseRecording(found);
  std::string shown;
  std::vector<ui::TArticlePage> frame;
  if (pending) {
    shown = entry::WithSection(page, shelf::PendingSection());
    FillStrip({}, {});
  } else if (!found.empty()) {
    std::vector<shelf::TFound> ours;
    std::vector<shelf::TFound> inFrame;
    for (shelf::TFound& f : found) {
      if (f.web && ArticleViewReady()) {
        ui::TArticlePage p;
        p.source = f.id;
        p.title = f.title;
        // Each article a block of its own, as the dictionary wrote it for a page of one.
        for (const userdict::TArticle& a : f.articles) {
          p.html +=
              QStringLiteral("<div>") + QString::fromStdString(a.html) + QStringLiteral("</div>");
        }
        frame.push_back(std::move(p));
        inFrame.push_back(std::move(f));
      } else {
        ours.push_back(std::move(f));
      }
    }
    shown =
        entry::WithSection(page, shelf::PageSection(static_cast<int>(found.size()), ours, folded_));
    FillStrip(ours, inFrame);
  } else {
    shown = page;
    FillStrip({}, {});
  }
  const std::string file = services_.pageFolder + look_.NextPageFile(sameFile);
  ui::WriteFileBytes(file, shown);
  // The page just written, wherever the working folder is: the program folder may hold a
  // stale copy or none at all. Its bytes are at hand.
  widgets_.view.Navigate(QDir::current().absoluteFilePath(ui::FromGbk(file)),
                         QByteArray::fromStdString(shown));
  // A hidden frame with nothing to show costs no script in the engine.
  if (articleView_ != nullptr && (!frame.empty() || !articleView_->Widget()->isHidden())) {
    articleView_->SetPages(frame);
    LayOutArticleView(!frame.empty());
  }
}

bool TShelfArticles::ArticleViewReady() {
  if (articleView_ != nullptr) return true;
  if (articleViewFailed_ || !services_.articleViews) return false;
  try {
    articleView_ = services_.articleViews(
        &widgets_.frame,
        [this](int source, const QString& name) -> std::optional<QByteArray> {
          const userdict::TUserDictionary* d = shelf_.Dictionary(source);
          if (d == nullptr) return std::nullopt;
          try {
            if (auto bytes = d->Resource(name.toStdString()))
              return QByteArray::fromStdString(*bytes);
          } catch (const std::exception&) {
            // Shown as missing, as the engine shows any resource it cannot have.
          }
          return std::nullopt;
        },
        [this](int source, const QUrl& link) {
          if (link.scheme().compare(QLatin1String("sound"), Qt::CaseInsensitive) == 0) {
            PlaySoundLink(source, link.path());
            return;
          }
          const QString word = LinkWord(link);
          if (!word.isEmpty()) errors_.Run([&] { followWord_(word); });
        });
  } catch (const std::exception& error) {
    // Once per run; the articles go into the entry page instead.
    articleViewFailed_ = true;
    errors_.Show(error);
    return false;
  }
  articleView_->OnLayout([this](int height, const std::vector<std::pair<int, int>>& bars) {
    frameMeasured_ = true;
    frameBars_ = bars;
    widgets_.view.SetTrailerHeight(height);
  });
  articleView_->SetDark(ui::TAppearance::Shared().Dark());
  articleView_->SetZoom(widgets_.zoom.Percent() / 100.0);
  connect(&ui::TAppearance::Shared(), &ui::TAppearance::DarkChanged, this,
          [this](bool dark) { articleView_->SetDark(dark); });
  connect(&widgets_.zoom, &ui::TPageZoom::Changed, this,
          [this](int percent) { articleView_->SetZoom(percent / 100.0); });
  return true;
}

void TShelfArticles::LayOutArticleView(bool shown) {
  // The frame reads on from the end of our page, under its one scroll bar, at its content's
  // height. Until it has measured its first articles it takes the view's height.
  if (!frameMeasured_) widgets_.view.SetTrailerHeight(widgets_.view.viewport()->height());
  widgets_.view.SetTrailer(shown ? articleView_->Widget() : nullptr);
}

void TShelfArticles::FillStrip(const std::vector<shelf::TFound>& inPage,
                               const std::vector<shelf::TFound>& inFrame) {
  jumps_.clear();
  QLayout* row = strip_->layout();
  while (QLayoutItem* item = row->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  const bool shown = !inPage.empty() || !inFrame.empty();
  // Only the height changes: the page keeps its width and is not laid out again.
  const QRect area = shown ? kViewArea.adjusted(0, kStripHeight, 0, 0) : kViewArea;
  if (widgets_.view.geometry() != area) widgets_.view.setGeometry(area);
  strip_->setVisible(shown);
  if (!shown) return;
  const auto add = [&](TJump jump, const QString& title, std::size_t articles) {
    const std::size_t index = jumps_.size();
    jumps_.push_back(jump);
    auto* button = new QToolButton(strip_);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    const QString name = title.size() > 10 ? title.left(9) + QChar(0x2026) : title;
    button->setText(QStringLiteral("%1 %2").arg(name).arg(articles));
    button->setToolTip(title);
    connect(button, &QToolButton::clicked, this, [this, index] { JumpTo(index); });
    static_cast<QHBoxLayout*>(row)->addWidget(button);
  };
  add({TJump::Ours, 0}, QStringLiteral("青禾"), 1);
  for (const shelf::TFound& f : inPage) add({TJump::InPage, f.id}, f.title, f.articles.size());
  for (const shelf::TFound& f : inFrame) add({TJump::InFrame, f.id}, f.title, f.articles.size());
  OverflowStrip();
  static_cast<QHBoxLayout*>(row)->addStretch(1);
}

void TShelfArticles::OverflowStrip() {
  auto* row = static_cast<QHBoxLayout*>(strip_->layout());
  std::vector<QToolButton*> buttons;
  for (int i = 0; i < row->count(); ++i) {
    if (auto* b = qobject_cast<QToolButton*>(row->itemAt(i)->widget())) buttons.push_back(b);
  }
  const auto width = [&](std::size_t from, std::size_t to) {
    int w = 0;
    for (std::size_t i = from; i < to; ++i) w += buttons[i]->sizeHint().width() + row->spacing();
    return w;
  };
  if (width(0, buttons.size()) <= strip_->width()) return;
  // The names that do not fit go into a menu at the strip's end, whole, so every dictionary
  // stays one click away.
  auto* more = new QToolButton(strip_);
  more->setAutoRaise(true);
  more->setFocusPolicy(Qt::NoFocus);
  more->setText(QStringLiteral("»"));
  more->setPopupMode(QToolButton::InstantPopup);
  auto* menu = new QMenu(more);
  more->setMenu(menu);
  std::size_t fit = buttons.size();
  while (fit > 1 && width(0, fit) + more->sizeHint().width() > strip_->width()) --fit;
  for (std::size_t i = fit; i < buttons.size(); ++i) {
    const QString count = buttons[i]->text().section(QLatin1Char(' '), -1);
    QAction* action = menu->addAction(buttons[i]->toolTip() + QLatin1Char(' ') + count);
    connect(action, &QAction::triggered, this, [this, i] { JumpTo(i); });
    delete buttons[i];
  }
  row->addWidget(more);
}

int TShelfArticles::JumpTop(const TJump& jump) {
  switch (jump.where) {
    case TJump::Ours:
      return 0;
    case TJump::InPage:
      return widgets_.view.LinkTop(
          QStringLiteral("#") +
          QString::fromLatin1(shelf::kFoldLink.data(),
                              static_cast<qsizetype>(shelf::kFoldLink.size())) +
          QString::number(jump.id));
    case TJump::InFrame:
      for (const auto& [source, y] : frameBars_) {
        if (source == jump.id) return widgets_.view.TrailerTop() + y;
      }
      return widgets_.view.TrailerTop();
  }
  return 0;
}

void TShelfArticles::JumpTo(std::size_t index) {
  if (index >= jumps_.size()) return;
  const int top = JumpTop(jumps_[index]);
  if (top >= 0) widgets_.view.ScrollTo(top);
}

void TShelfArticles::NextDictionary() {
  // The first dictionary that starts below the line at the top.
  const int at = widgets_.view.verticalScrollBar()->value();
  for (std::size_t i = 0; i < jumps_.size(); ++i) {
    if (JumpTop(jumps_[i]) > at + 1) return JumpTo(i);
  }
}

void TShelfArticles::PreviousDictionary() {
  const int at = widgets_.view.verticalScrollBar()->value();
  for (std::size_t i = jumps_.size(); i-- > 0;) {
    const int top = JumpTop(jumps_[i]);
    if (top >= 0 && top < at - 1) return JumpTo(i);
  }
}

void TShelfArticles::ToggleFold(int id) {
  if (!folded_.erase(id)) folded_.insert(id);
  if (!lastPage_.empty()) ShowPage(lastPage_, lastWords_);
}

TPopupUserParts TShelfArticles::PopupUserParts(const std::string& titleGbk,
                                               const std::string& entryGbk) {
  if (!shelf_.HasOpen()) return {};
  shelf::TLookUp look =
      look_.Articles(lookup::UserWordsOf(titleGbk, entryGbk), shelf::TReader::Popup);
  if (look.pending) return {shelf::PendingSection(), std::nullopt, look.sequence};
  return PopupPartsOf(look.found, titleGbk);
}

TPopupUserParts TShelfArticles::PopupPartsOf(const std::vector<shelf::TFound>& found,
                                             const std::string& titleGbk) {
  // The lemma's articles are among them; the recording is of the headword's own.
  return {shelf::PageSection(static_cast<int>(found.size()), found, {}),
          recordings_.For(found, ui::FromGbk(titleGbk).toStdString())};
}

void TShelfArticles::ChooseRecording(const std::vector<shelf::TFound>& found) {
  recordings_.SetCurrent(recordings_.For(found, look_.Word().toStdString()));
  widgets_.speak.setToolTip(TRecordingPlayer::Hint(recordings_.Current()));
}

void TShelfArticles::PlaySoundLink(int source, const QString& name) {
  // The voice would talk over the recording.
  if (look_.LookupState.VoiceChosen && widgets_.voice != nullptr) {
    errors_.Run([this] { widgets_.voice->Speak(QString(), ui::SVSFPurgeBeforeSpeak); });
  }
  recordings_.Play(source, name);
}

void TShelfArticles::ShowSoundFailure(const QString& why) {
  soundStatus_->setText(why);
  soundStatus_->setToolTip(why);
  soundStatus_->show();
  soundStatus_->raise();
}

}  // namespace app
