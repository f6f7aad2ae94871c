// The user's own dictionaries in the main window: the link to their manager, their articles
// after the entry on show, and the frame that shows MDict articles in a browser engine.

#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QUrl>
#include <exception>

#include "app/ShelfManager.h"
#include "app/RecordingPlayer.h"
#include "app/ShelfArticles.h"
#include "app/SelectionPopup.h"
#include "app/lexora.h"
#include "entry/Card.h"
#include "entry/PageBuilder.h"
#include "shelf/ArticleSection.h"
#include "shelf/Shelf.h"
#include "ui/Appearance.h"
#include "ui/Controls.h"
#include "ui/EmbeddedWB.h"
#include "ui/Files.h"
#include "ui/Gbk.h"
#include "ui/PageZoom.h"

namespace {

// The entry frame's page area, and its share when MDict articles are shown below it.
const QRect kViewArea(8, 20, 473, 398);
constexpr int kPageShare = 150;

}  // namespace

namespace app {
std::vector<std::string> UserWordsOf(const std::string& titleGbk, const std::string& entryGbk) {
  std::vector<std::string> words{ui::FromGbk(titleGbk).toStdString()};
  if (!entryGbk.empty()) {
    const QString lemma = entry::LemmaOf(ui::FromGbk(entryGbk));
    if (!lemma.isEmpty() && lemma.toStdString() != words.front())
      words.push_back(lemma.toStdString());
  }
  return words;
}
}  // namespace app

namespace {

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

void Tflexora::SetUpShelf() {
  shelf_ = std::make_unique<shelf::TShelf>(
      services_.settingsFile, std::filesystem::path(services_.cacheFolder.toStdString()),
      services_.openDictionary);
  Label7 = new ui::TLabel(QStringLiteral("词典管理"), this);
  Label7->setFont(Label3->font());
  Label7->setPalette(Label3->palette());
  Label7->setCursor(Qt::PointingHandCursor);
  Label7->adjustSize();
  Label7->move(Label6->x() - 12 - Label7->width(), Label6->y());
  connect(Label7, &ui::TLabel::clicked, this, [this] { errors_.Run([this] { Label7Click(); }); });
  recordings_ =
      std::make_unique<app::TRecordingPlayer>(*shelf_, services_.sounds, services_.settingsFile);
  recordings_->Failed = [this](const QString& why) { ShowSoundFailure(why); };
  connect(recordings_.get(), &app::TRecordingPlayer::AccentChanged, this, [this] {
    if (LookupState.CurrentWord.empty() || !shelf_->HasOpen()) return;
    ChooseRecording(shelf_->Find({ui::FromGbk(LookupState.CurrentWord).toStdString()}));
  });
  SoundStatus = new QLabel(GroupBox2);
  SoundStatus->setGeometry(kViewArea.x(), kViewArea.bottom() + 1 - kStatusHeight, kViewArea.width(),
                           kStatusHeight);
  SoundStatus->setAutoFillBackground(true);
  SoundStatus->setBackgroundRole(QPalette::ToolTipBase);
  SoundStatus->setForegroundRole(QPalette::ToolTipText);
  SoundStatus->setContentsMargins(4, 0, 4, 0);
  SoundStatus->hide();
  connect(shelf_.get(), &shelf::TShelf::SaveFailed, this,
          [this](const QString& message) { errors_.Show(ui::EPlatformError(ui::ToGbk(message))); });
  // Images of the articles in our page come from their dictionaries.
  EmbeddedWB1->Resources = [this](const QUrl& name) -> std::optional<QByteArray> {
    const QString path = name.path();
    const qsizetype slash = path.indexOf(QLatin1Char('/'));
    const userdict::TUserDictionary* d = shelf_->Dictionary(path.left(slash).toInt());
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

void Tflexora::Label7Click() {
  if (manager_ == nullptr) {
    manager_ =
        std::make_unique<app::TShelfManagerForm>(*shelf_, *recordings_, services_.files, errors_);
  }
  manager_->ShowAndRaise();
}

void Tflexora::ShowPage(const std::string& page, const std::vector<std::string>& words) {
  ShowPage(
      page, words,
      words.empty() || !shelf_->HasOpen() ? std::vector<shelf::TFound>() : shelf_->Find(words));
}

void Tflexora::ShowPage(const std::string& page, const std::vector<std::string>& words,
                        std::vector<shelf::TFound> found) {
  // A new entry: what went wrong with the last one's recording no longer applies.
  SoundStatus->hide();
  ChooseRecording(found);
  std::string shown;
  std::vector<ui::TArticlePage> frame;
  if (!found.empty()) {
    // Kept for folding a bar, which only a page with articles has.
    lastPage_ = page;
    lastWords_ = words;
    std::vector<shelf::TFound> ours;
    for (shelf::TFound& f : found) {
      if (f.format == userdict::TFormat::MDict && ArticleViewReady()) {
        ui::TArticlePage p;
        p.source = f.id;
        p.title = f.title;
        // Each article a block of its own, as the dictionary wrote it for a page of one.
        for (const userdict::TArticle& a : f.articles) {
          p.html +=
              QStringLiteral("<div>") + QString::fromStdString(a.html) + QStringLiteral("</div>");
        }
        frame.push_back(std::move(p));
      } else {
        ours.push_back(std::move(f));
      }
    }
    shown =
        entry::WithSection(page, shelf::PageSection(static_cast<int>(found.size()), ours, folded_));
  }
  LookupState.PageCounter = entry::NextPageCounter(LookupState.PageCounter);
  LookupState.PagePath = entry::PagePathOf(LookupState.PageCounter);
  const std::string file = services_.pageFolder + LookupState.PagePath;
  const std::string& bytes = found.empty() ? page : shown;
  ui::WriteFileBytes(file, bytes);
  // The page just written, wherever the working folder is: the program folder may hold a
  // stale copy or none at all. Its bytes are at hand.
  EmbeddedWB1->Navigate(QDir::current().absoluteFilePath(ui::FromGbk(file)),
                        QByteArray::fromStdString(bytes));
  // A hidden frame with nothing to show costs no script in the engine.
  if (articleView_ != nullptr && (!frame.empty() || !articleView_->Widget()->isHidden())) {
    articleView_->SetPages(frame);
    LayOutArticleView(!frame.empty());
  }
}

bool Tflexora::ArticleViewReady() {
  if (articleView_ != nullptr) return true;
  if (articleViewFailed_ || !services_.articleViews) return false;
  try {
    articleView_ = services_.articleViews(
        GroupBox2,
        [this](int source, const QString& name) -> std::optional<QByteArray> {
          const userdict::TUserDictionary* d = shelf_->Dictionary(source);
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
          if (!word.isEmpty()) errors_.Run([&] { FollowWordLink(word); });
        });
  } catch (const std::exception& error) {
    // Once per run; the articles go into the entry page instead.
    articleViewFailed_ = true;
    errors_.Show(ui::EPlatformError(ui::ToGbk(QString::fromUtf8(error.what()))));
    return false;
  }
  articleView_->SetDark(ui::TAppearance::Shared().Dark());
  articleView_->SetZoom(PageZoom->Percent() / 100.0);
  connect(&ui::TAppearance::Shared(), &ui::TAppearance::DarkChanged, this,
          [this](bool dark) { articleView_->SetDark(dark); });
  connect(PageZoom, &ui::TPageZoom::Changed, this,
          [this](int percent) { articleView_->SetZoom(percent / 100.0); });
  return true;
}

void Tflexora::LayOutArticleView(bool shown) {
  QWidget* frame = articleView_->Widget();
  if (!shown) {
    frame->hide();
    EmbeddedWB1->setGeometry(kViewArea);
    return;
  }
  EmbeddedWB1->setGeometry(kViewArea.x(), kViewArea.y(), kViewArea.width(), kPageShare);
  frame->setGeometry(kViewArea.x(), kViewArea.y() + kPageShare + 2, kViewArea.width(),
                     kViewArea.height() - kPageShare - 2);
  frame->show();
}

bool Tflexora::ShowUserOnly(const std::string& termGbk, const std::string& wordUtf8) {
  if (termGbk.empty() || !shelf_->HasOpen()) return false;
  const std::vector<std::string> words{wordUtf8.empty() ? ui::FromGbk(termGbk).toStdString()
                                                        : wordUtf8};
  std::vector<shelf::TFound> found = shelf_->Find(words);
  if (found.empty()) return false;
  GroupBox2->SetCaption(
      ui::FromGbk(ui::Gbk("单词: ") + termGbk).replace(QLatin1Char('&'), QLatin1String("&&")));
  LookupState.CurrentWord = termGbk;
  // No entry of ours: nothing to join the trail with.
  LookupState.CurrentEntryId.clear();
  ShowPage(entry::ExpandMarkup(entry::BuildPage(termGbk, "")), words, std::move(found));
  ShowWordLink();
  return true;
}

void Tflexora::ToggleFold(int id) {
  if (!folded_.erase(id)) folded_.insert(id);
  if (!lastPage_.empty()) ShowPage(lastPage_, lastWords_);
}

void Tflexora::FollowWordLink(const QString& word) {
  Edit1->setText(word);
  JoinTrail();
}

app::TPopupUserParts Tflexora::PopupUserParts(const std::string& titleGbk,
                                              const std::string& entryGbk) {
  if (!shelf_->HasOpen()) return {};
  const std::vector<shelf::TFound> found = shelf_->Find(app::UserWordsOf(titleGbk, entryGbk));
  // The lemma's articles are among them; the recording is of the headword's own.
  return {shelf::PageSection(static_cast<int>(found.size()), found, {}),
          recordings_->For(found, ui::FromGbk(titleGbk).toStdString())};
}

void Tflexora::ChooseRecording(const std::vector<shelf::TFound>& found) {
  recordings_->SetCurrent(
      recordings_->For(found, ui::FromGbk(LookupState.CurrentWord).toStdString()));
  ToolButton1->setToolTip(app::TRecordingPlayer::Hint(recordings_->Current()));
}

void Tflexora::PlaySoundLink(int source, const QString& name) {
  // The voice would talk over the recording.
  if (LookupState.VoiceChosen && SpVoice1 != nullptr) {
    errors_.Run([this] { SpVoice1->Speak(QString(), ui::SVSFPurgeBeforeSpeak); });
  }
  recordings_->Play(source, name);
}

void Tflexora::ShowSoundFailure(const QString& why) {
  SoundStatus->setText(why);
  SoundStatus->setToolTip(why);
  SoundStatus->show();
  SoundStatus->raise();
}
