#include "app/Remember.h"

#include <QDateTime>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <memory>
#include <optional>

#include "app/EntryPage.h"
#include "app/ErrorHandler.h"
#include "app/Images.h"
#include "app/Services.h"
#include "app/ToolBar.h"
#include "app/UserMemory.h"
#include "app/Wordbook.h"
#include "entry/Card.h"
#include "search/Query.h"
#include "store/StoreTable.h"
#include "store/gob.h"
#include "ui/Controls.h"
#include "ui/DataGrid.h"
#include "ui/EmbeddedWB.h"
#include "ui/Gbk.h"

namespace {

// How long a typed entry must stay on show before it counts as looked up.
constexpr int kTypingPauseMs = 1500;
// How long the window says which headword a form was saved as.
constexpr int kNoticeMs = 2000;

// The history is written this long after a look-up, together with those that came since: well
// after the entry is painted, and never in the middle of a burst of clicks.
constexpr int kRecordDelayMs = 500;

std::int64_t Now() { return QDateTime::currentMSecsSinceEpoch(); }

store::TSavedWord NewSavedWord(const QString& word, const entry::TCard& card) {
  store::TSavedWord saved = app::SavedWordOf(card);
  saved.word = word.toStdString();
  saved.added = Now();
  return saved;
}

}  // namespace

namespace app {

TRemember::TRemember(TWidgets widgets, const TServices& services, const TErrorHandler& errors,
                     lookup::TLookup& look, TDraw draw)
    : widgets_(widgets), services_(services), errors_(errors), look_(look), draw_(std::move(draw)) {
  memory_ = std::make_unique<TMemory>(services_.userDataFile);
  if (!memory_->Problem().isEmpty()) {
    // Once per run; look-ups go on without the wordbook and the history.
    errors_.Show(
        EUserError(memory_->Problem() + QStringLiteral("。生词本和查词历史在本次运行中不可用")));
  }

  // Speak, copy, back, forward, star: each button 23 pixels wide.
  const struct {
    QToolButton** button;
    QIcon icon;
    const char16_t* hint;
    int left;
  } tools[] = {{&back_, BackImage(), u"后退", 46},
               {&forward_, ForwardImage(), u"前进", 69},
               {&star_, StarImage(false), u"加入生词本", 92}};
  for (const auto& t : tools) {
    *t.button = AddToolButton(widgets_.toolBar, t.icon, QString::fromUtf16(t.hint), t.left);
  }

  const ui::TLabel& about = widgets_.about;
  wordbookLink_ = new ui::TLabel(QStringLiteral("生词本"), &widgets_.window);
  wordbookLink_->setFont(about.font());
  wordbookLink_->setPalette(about.palette());
  wordbookLink_->setCursor(Qt::PointingHandCursor);
  wordbookLink_->adjustSize();
  wordbookLink_->move(about.x() - 12 - wordbookLink_->width(), about.y());

  typingTimer_ = new QTimer(this);
  typingTimer_->setSingleShot(true);
  typingTimer_->setInterval(kTypingPauseMs);

  const auto run = [this](void (TRemember::*handler)()) {
    return [this, handler] { errors_.Run([&] { (this->*handler)(); }); };
  };
  connect(typingTimer_, &QTimer::timeout, this, run(&TRemember::JoinTrail));
  recordTimer_ = new QTimer(this);
  recordTimer_->setSingleShot(true);
  recordTimer_->setInterval(kRecordDelayMs);
  connect(recordTimer_, &QTimer::timeout, this, [this] {
    errors_.Run([this] {
      memory_->WriteQueued();
      if (wordbook_ != nullptr) wordbook_->HistoryChanged();
    });
  });
  connect(back_, &QToolButton::clicked, this, run(&TRemember::Back));
  connect(forward_, &QToolButton::clicked, this, run(&TRemember::Forward));
  connect(star_, &QToolButton::clicked, this, run(&TRemember::Star));
  connect(wordbookLink_, &ui::TLabel::clicked, this, run(&TRemember::OpenWordbook));
  // After the handlers wired before: a typed entry joins once the typing pauses; a row click,
  // a quick search and a link in the page make the entry they show join at once.
  connect(&widgets_.box, &QLineEdit::textChanged, this, [this](const QString& text) {
    // An emptied box (the prompt going with the first click) looks nothing up.
    if (!text.trimmed().isEmpty() && !look_.LookupState.CurrentEntryId.empty())
      typingTimer_->start();
    UpdateButtons();
  });
  connect(&widgets_.grid, &QAbstractItemView::clicked, this, run(&TRemember::JoinTrail));
  connect(&widgets_.find, &QPushButton::clicked, this, run(&TRemember::JoinTrail));
  connect(&widgets_.view, &ui::TEmbeddedWB::WordLinkClicked, this, run(&TRemember::JoinTrail));
}

TRemember::~TRemember() = default;

void TRemember::UpdateButtons() {
  const TTrailStep* current = memory_->trail.Current();
  const bool joined = current != nullptr && current->id == look_.LookupState.CurrentEntryId;
  back_->setEnabled(memory_->trail.CanBack() || (current != nullptr && !joined));
  forward_->setEnabled(memory_->trail.CanForward());

  const bool saved = !SavedKey().isEmpty();
  QString hint;
  if (!memory_->Available()) {
    hint = QStringLiteral("生词本在本次运行中不可用");
  } else {
    hint = saved ? QStringLiteral("移出生词本") : QStringLiteral("加入生词本");
  }
  star_->setEnabled(memory_->Available() && !look_.LookupState.CurrentWord.empty());
  if (star_->toolTip() != hint) {
    star_->setToolTip(hint);
    star_->setAccessibleName(hint);
    star_->setIcon(StarImage(saved));
  }
}

QString TRemember::SavedKey() const {
  const QString word = look_.Word();
  if (memory_->Saved(word)) return word;
  // A form saved as its headword in this run.
  if (look_.LookupState.CurrentWord == lemmaWord_ && memory_->Saved(ui::FromGbk(lemma_))) {
    return ui::FromGbk(lemma_);
  }
  return {};
}

void TRemember::JoinTrail() {
  typingTimer_->stop();
  if (!look_.LookupState.CurrentEntryId.empty() &&
      memory_->trail.Join({look_.LookupState.CurrentEntryId, look_.LookupState.CurrentWord}) &&
      memory_->Available()) {
    memory_->Queue(look_.Word().toStdString(), Now());
    if (!recordTimer_->isActive()) recordTimer_->start();
  }
  UpdateButtons();
}

void TRemember::Back() {
  typingTimer_->stop();
  // A typed entry not yet in the trail joins it, so that forward leads back to it.
  const TTrailStep* current = memory_->trail.Current();
  if (current != nullptr && current->id != look_.LookupState.CurrentEntryId) JoinTrail();
  if (const TTrailStep* step = memory_->trail.Back()) ShowEntry(step->id);
  UpdateButtons();
}

void TRemember::Forward() {
  typingTimer_->stop();
  if (const TTrailStep* step = memory_->trail.Forward()) ShowEntry(step->id);
  UpdateButtons();
}

void TRemember::Star() {
  if (!memory_->Available()) {
    services_.dialogs->MessageDlg(
        ui::ToGbk(QStringLiteral("生词本在本次运行中不可用：") + memory_->Problem()),
        ui::DialogType::Warning, ui::DialogButtons::OK);
    return;
  }
  if (look_.LookupState.CurrentWord.empty()) return;
  const QString word = look_.Word();
  if (const QString saved = SavedKey(); !saved.isEmpty()) {
    memory_->Remove({saved.toStdString()});
  } else {
    const QString text = EntryTextById(look_.LookupState.CurrentEntryId).value_or(QString());
    const QString lemma = entry::LemmaOf(text);
    // A form ("went") is learnt as the headword it is a form of ("go").
    QString saveAs = word;
    QString cardText = text;
    if (!lemma.isEmpty()) {
      saveAs = lemma;
      const std::string lemmaGbk = ui::ToGbk(lemma);
      if (const auto id = IdOfWord(lemmaGbk)) cardText = EntryTextById(*id).value_or(text);
      lemmaWord_ = look_.LookupState.CurrentWord;
      lemma_ = lemmaGbk;
    }
    memory_->Add(NewSavedWord(saveAs, entry::CardOf(cardText)));
    if (!lemma.isEmpty()) {
      widgets_.word.setText(QStringLiteral("已将 %1 加入生词本（%2 是它的词形）").arg(lemma, word));
      widgets_.word.adjustSize();
      const std::string shown = look_.LookupState.CurrentEntryId;
      QTimer::singleShot(kNoticeMs, &widgets_.word, [this, shown] {
        if (look_.LookupState.CurrentEntryId != shown) return;
        widgets_.word.setText(WordLinkText(look_));
        widgets_.word.adjustSize();
      });
    }
  }
  UpdateButtons();
  // Painted now: the star says what the file already holds.
  star_->repaint();
  if (wordbook_ != nullptr) wordbook_->WordsChanged();
}

void TRemember::OpenWordbook() {
  if (wordbook_ == nullptr) wordbook_ = std::make_unique<TWordbookForm>(WordbookLinks());
  wordbook_->ShowAndRaise();
}

TWordbookLinks TRemember::WordbookLinks() {
  TWordbookLinks links;
  links.memory = memory_.get();
  links.errors = &errors_;
  links.dialogs = services_.dialogs;
  links.zoom = &widgets_.zoom;
  links.settingsFile = services_.settingsFile;
  links.showWord = [this](const QString& word) { ShowWord(word); };
  links.shownEntry = [this] { return TShownEntry{look_.LookupState.CurrentEntryId, look_.Word()}; };
  links.memoryChanged = [this] { UpdateButtons(); };
  links.shelf = shelf_;
  links.openDictionary = services_.openDictionary;
  links.cacheFolder = services_.cacheFolder;
  return links;
}

void TRemember::ShowWord(const QString& word) {
  if (word.isEmpty()) return;
  draw_(look_.Word(word), lookup::kTell);
  JoinTrail();
}

void TRemember::ShowEntry(const std::string& id) {
  draw_(look_.Show(search::EntryStatement(id)), lookup::kSilent);
}

}  // namespace app
