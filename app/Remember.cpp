// Back and forward through the entries of this run, the look-up history and the wordbook.

#include <QAccessible>
#include <QApplication>
#include <QDateTime>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <memory>
#include <optional>

#include "app/Images.h"
#include "app/UserMemory.h"
#include "app/Wordbook.h"
#include "app/lexora.h"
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

store::TSavedWord SavedWordOf(const QString& word, const entry::TCard& card) {
  store::TSavedWord saved = app::SavedWordOf(card);
  saved.word = word.toStdString();
  saved.added = Now();
  return saved;
}

}  // namespace

void Tflexora::SetUpMemory() {
  memory_ = std::make_unique<app::TMemory>(services_.userDataFile);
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
  } tools[] = {{&ToolButton3, app::BackImage(), u"后退", 46},
               {&ToolButton4, app::ForwardImage(), u"前进", 69},
               {&ToolButton5, app::StarImage(false), u"加入生词本", 92}};
  for (const auto& t : tools) *t.button = AddToolButton(t.icon, QString::fromUtf16(t.hint), t.left);

  Label6 = new ui::TLabel(QStringLiteral("生词本"), this);
  Label6->setFont(Label3->font());
  Label6->setPalette(Label3->palette());
  Label6->setCursor(Qt::PointingHandCursor);
  Label6->adjustSize();
  Label6->move(Label3->x() - 12 - Label6->width(), Label3->y());

  typingTimer_ = new QTimer(this);
  typingTimer_->setSingleShot(true);
  typingTimer_->setInterval(kTypingPauseMs);

  const auto run = [this](void (Tflexora::*handler)()) {
    return [this, handler] { errors_.Run([&] { (this->*handler)(); }); };
  };
  connect(typingTimer_, &QTimer::timeout, this, run(&Tflexora::JoinTrail));
  recordTimer_ = new QTimer(this);
  recordTimer_->setSingleShot(true);
  recordTimer_->setInterval(kRecordDelayMs);
  connect(recordTimer_, &QTimer::timeout, this, [this] {
    errors_.Run([this] {
      memory_->WriteQueued();
      if (wordbook_ != nullptr) wordbook_->HistoryChanged();
    });
  });
  connect(ToolButton3, &QToolButton::clicked, this, run(&Tflexora::ToolButton3Click));
  connect(ToolButton4, &QToolButton::clicked, this, run(&Tflexora::ToolButton4Click));
  connect(ToolButton5, &QToolButton::clicked, this, run(&Tflexora::ToolButton5Click));
  connect(Label6, &ui::TLabel::clicked, this, run(&Tflexora::Label6Click));
  // After the handlers wired before: a typed entry joins once the typing pauses; a row click,
  // a quick search and a link in the page make the entry they show join at once.
  connect(Edit1, &QLineEdit::textChanged, this, [this](const QString& text) {
    // An emptied box (the prompt going with the first click) looks nothing up.
    if (!text.trimmed().isEmpty() && !look_->LookupState.CurrentEntryId.empty())
      typingTimer_->start();
    UpdateMemoryButtons();
  });
  connect(DBGridEh1, &QAbstractItemView::clicked, this, run(&Tflexora::JoinTrail));
  connect(Button1, &QPushButton::clicked, this, run(&Tflexora::JoinTrail));
  connect(EmbeddedWB1, &ui::TEmbeddedWB::WordLinkClicked, this, run(&Tflexora::JoinTrail));
  // Keys and the mouse's side buttons anywhere in the window, the boxes and the view included.
  qApp->installEventFilter(this);
}

void Tflexora::UpdateMemoryButtons() {
  const app::TTrailStep* current = memory_->trail.Current();
  const bool joined = current != nullptr && current->id == look_->LookupState.CurrentEntryId;
  ToolButton3->setEnabled(memory_->trail.CanBack() || (current != nullptr && !joined));
  ToolButton4->setEnabled(memory_->trail.CanForward());

  const bool saved = !SavedKey().isEmpty();
  QString hint;
  if (!memory_->Available()) {
    hint = QStringLiteral("生词本在本次运行中不可用");
  } else {
    hint = saved ? QStringLiteral("移出生词本") : QStringLiteral("加入生词本");
  }
  ToolButton5->setEnabled(memory_->Available() && !look_->LookupState.CurrentWord.empty());
  if (ToolButton5->toolTip() != hint) {
    ToolButton5->setToolTip(hint);
    ToolButton5->setAccessibleName(hint);
    ToolButton5->setIcon(app::StarImage(saved));
  }
}

QString Tflexora::SavedKey() const {
  const QString word = look_->Word();
  if (memory_->Saved(word)) return word;
  // A form saved as its headword in this run.
  if (look_->LookupState.CurrentWord == lemmaWord_ && memory_->Saved(ui::FromGbk(lemma_))) {
    return ui::FromGbk(lemma_);
  }
  return {};
}

void Tflexora::JoinTrail() {
  typingTimer_->stop();
  if (!look_->LookupState.CurrentEntryId.empty() &&
      memory_->trail.Join({look_->LookupState.CurrentEntryId, look_->LookupState.CurrentWord}) &&
      memory_->Available()) {
    memory_->Queue(look_->Word().toStdString(), Now());
    if (!recordTimer_->isActive()) recordTimer_->start();
  }
  UpdateMemoryButtons();
}

void Tflexora::ToolButton3Click() {
  typingTimer_->stop();
  // A typed entry not yet in the trail joins it, so that forward leads back to it.
  const app::TTrailStep* current = memory_->trail.Current();
  if (current != nullptr && current->id != look_->LookupState.CurrentEntryId) JoinTrail();
  if (const app::TTrailStep* step = memory_->trail.Back()) {
    shownr(search::EntryStatement(step->id));
  }
  UpdateMemoryButtons();
}

void Tflexora::ToolButton4Click() {
  typingTimer_->stop();
  if (const app::TTrailStep* step = memory_->trail.Forward()) {
    shownr(search::EntryStatement(step->id));
  }
  UpdateMemoryButtons();
}

void Tflexora::ToolButton5Click() {
  if (!memory_->Available()) {
    services_.dialogs->MessageDlg(
        ui::ToGbk(QStringLiteral("生词本在本次运行中不可用：") + memory_->Problem()),
        ui::DialogType::Warning, ui::DialogButtons::OK);
    return;
  }
  if (look_->LookupState.CurrentWord.empty()) return;
  const QString word = look_->Word();
  if (const QString saved = SavedKey(); !saved.isEmpty()) {
    memory_->Remove({saved.toStdString()});
  } else {
    const QString text = app::EntryTextById(look_->LookupState.CurrentEntryId).value_or(QString());
    const QString lemma = entry::LemmaOf(text);
    // A form ("went") is learnt as the headword it is a form of ("go").
    QString saveAs = word;
    QString cardText = text;
    if (!lemma.isEmpty()) {
      saveAs = lemma;
      const std::string lemmaGbk = ui::ToGbk(lemma);
      if (const auto id = app::IdOfWord(lemmaGbk))
        cardText = app::EntryTextById(*id).value_or(text);
      lemmaWord_ = look_->LookupState.CurrentWord;
      lemma_ = lemmaGbk;
    }
    memory_->Add(SavedWordOf(saveAs, entry::CardOf(cardText)));
    if (!lemma.isEmpty()) {
      Label2->setText(QStringLiteral("已将 %1 加入生词本（%2 是它的词形）").arg(lemma, word));
      Label2->adjustSize();
      const std::string shown = look_->LookupState.CurrentEntryId;
      QTimer::singleShot(kNoticeMs, Label2, [this, shown] {
        if (look_->LookupState.CurrentEntryId != shown) return;
        Label2->setText(QStringLiteral("联网查看单词:") + look_->Word());
        Label2->adjustSize();
      });
    }
  }
  UpdateMemoryButtons();
  // Painted now: the star says what the file already holds.
  ToolButton5->repaint();
  if (wordbook_ != nullptr) wordbook_->WordsChanged();
}

void Tflexora::Label6Click() {
  if (wordbook_ == nullptr) {
    wordbook_ = std::make_unique<app::TWordbookForm>(*this, *memory_, services_.settingsFile);
  }
  wordbook_->ShowAndRaise();
}

void Tflexora::ShowWord(const QString& word) {
  if (word.isEmpty()) return;
  Draw(look_->Word(word), lookup::kTell);
  JoinTrail();
}

bool Tflexora::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::KeyPress && type != QEvent::MouseButtonPress) return false;
  auto* widget = qobject_cast<QWidget*>(watched);
  if (widget == nullptr || widget->window() != this) return false;
  void (Tflexora::*handler)() = nullptr;
  if (type == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    if (mods == Qt::AltModifier && key->key() == Qt::Key_Left)
      handler = &Tflexora::ToolButton3Click;
    if (mods == Qt::AltModifier && key->key() == Qt::Key_Right) {
      handler = &Tflexora::ToolButton4Click;
    }
    if (mods == Qt::AltModifier && key->key() == Qt::Key_Down) handler = &Tflexora::NextDictionary;
    if (mods == Qt::AltModifier && key->key() == Qt::Key_Up)
      handler = &Tflexora::PreviousDictionary;
    if (mods == Qt::ControlModifier && key->key() == Qt::Key_D)
      handler = &Tflexora::ToolButton5Click;
    if (key->key() == Qt::Key_Back) handler = &Tflexora::ToolButton3Click;
    if (key->key() == Qt::Key_Forward) handler = &Tflexora::ToolButton4Click;
  } else {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() == Qt::BackButton) handler = &Tflexora::ToolButton3Click;
    if (mouse->button() == Qt::ForwardButton) handler = &Tflexora::ToolButton4Click;
  }
  if (handler == nullptr) return false;
  errors_.Run([&] { (this->*handler)(); });
  return true;
}
