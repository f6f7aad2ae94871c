#include "app/Wordbook.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QSettings>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/UserMemory.h"
#include "app/lexora.h"
#include "entry/Card.h"
#include "ui/Gbk.h"
#include "ui/Ports.h"

namespace app {

namespace {

const QString kSizeKey = QStringLiteral("Wordbook/size");

QString Day(std::int64_t msecs) {
  return QDateTime::fromMSecsSinceEpoch(msecs).toString(QStringLiteral("yyyy-MM-dd"));
}

QString Minute(std::int64_t msecs) {
  return QDateTime::fromMSecsSinceEpoch(msecs).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

QTreeWidget* List(const QStringList& columns, QWidget* parent) {
  auto* list = new QTreeWidget(parent);
  list->setColumnCount(static_cast<int>(columns.size()));
  list->setHeaderLabels(columns);
  list->setRootIsDecorated(false);
  list->setUniformRowHeights(true);
  list->setAllColumnsShowFocus(true);
  return list;
}

}  // namespace

TWordbookForm::TWordbookForm(Tflexora& main, TMemory& memory, const QString& settingsFile)
    : QWidget(nullptr, Qt::Window), main_(main), memory_(memory), settingsFile_(settingsFile) {
  setObjectName(QStringLiteral("Wordbook"));
  setWindowTitle(QStringLiteral("生词本 - 青禾英语词典"));
  resize(640, 440);
  if (!settingsFile_.isEmpty()) {
    const QSize size =
        QSettings(settingsFile_, QSettings::IniFormat).value(kSizeKey).toSize();
    if (size.isValid() && size.width() >= 200 && size.height() >= 150) resize(size);
  }
  auto* layout = new QVBoxLayout(this);

  if (!memory_.Available()) {
    Unavailable = new QLabel(this);
    Unavailable->setWordWrap(true);
    Unavailable->setText(QStringLiteral("生词本和查词历史在本次运行中不可用。\n") +
                         memory_.Problem());
    layout->addWidget(Unavailable);
    return;
  }

  const auto run = [this](void (TWordbookForm::*handler)()) {
    return [this, handler] { main_.Errors().Run([&] { (this->*handler)(); }); };
  };
  Tabs = new QTabWidget(this);
  layout->addWidget(Tabs);

  auto* wordsPage = new QWidget(Tabs);
  auto* wordsLayout = new QVBoxLayout(wordsPage);
  auto* top = new QHBoxLayout;
  Filter = new QLineEdit(wordsPage);
  Filter->setPlaceholderText(QStringLiteral("筛选单词或释义"));
  Filter->setClearButtonEnabled(true);
  top->addWidget(Filter, 1);
  AddFormButton = new QPushButton(QStringLiteral("加入当前词形"), wordsPage);
  AddFormButton->setToolTip(QStringLiteral("把主窗口中的单词按原样加入生词本，词形也不换成原形"));
  top->addWidget(AddFormButton);
  ExportButton = new QPushButton(QStringLiteral("导出…"), wordsPage);
  ExportButton->setToolTip(QStringLiteral("导出为 Anki 文本文件 (.txt) 或 CSV 表格文件 (.csv)"));
  connect(ExportButton, &QPushButton::clicked, this, run(&TWordbookForm::ExportAs));
  top->addWidget(ExportButton);
  wordsLayout->addLayout(top);
  WordList = List({QStringLiteral("单词"), QStringLiteral("音标"), QStringLiteral("释义"),
                   QStringLiteral("加入日期")},
                  wordsPage);
  WordList->setSelectionMode(QAbstractItemView::ExtendedSelection);
  WordList->setColumnWidth(0, 120);
  WordList->setColumnWidth(1, 150);
  WordList->setColumnWidth(2, 200);
  wordsLayout->addWidget(WordList);
  Count = new QLabel(wordsPage);
  wordsLayout->addWidget(Count);
  Tabs->addTab(wordsPage, QStringLiteral("生词本"));

  auto* historyPage = new QWidget(Tabs);
  auto* historyLayout = new QVBoxLayout(historyPage);
  HistoryList = List({QStringLiteral("单词"), QStringLiteral("最近查询"), QStringLiteral("次数")},
                     historyPage);
  HistoryList->setColumnWidth(0, 200);
  HistoryList->setColumnWidth(1, 160);
  historyLayout->addWidget(HistoryList);
  ClearButton = new QPushButton(QStringLiteral("清空历史"), historyPage);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch(1);
  bottom->addWidget(ClearButton);
  historyLayout->addLayout(bottom);
  Tabs->addTab(historyPage, QStringLiteral("查词历史"));

  WordList->installEventFilter(this);
  connect(Filter, &QLineEdit::textChanged, this, [this] { ApplyFilter(); });
  connect(AddFormButton, &QPushButton::clicked, this, run(&TWordbookForm::AddShownForm));
  connect(ClearButton, &QPushButton::clicked, this, run(&TWordbookForm::ClearHistory));
  // A click on a word shows its entry in the main window.
  const auto show = [this](QTreeWidgetItem* item) {
    if (item == nullptr) return;
    const QString word = item->text(0);
    main_.Errors().Run([&] { main_.ShowWord(word); });
  };
  connect(WordList, &QTreeWidget::itemClicked, this, show);
  connect(HistoryList, &QTreeWidget::itemClicked, this, show);
}

TWordbookForm::~TWordbookForm() = default;

void TWordbookForm::ShowAndRaise() {
  show();
  if (memory_.Available()) {
    WordsChanged();
    HistoryChanged();
    // Typing goes to the filter at once.
    Filter->setFocus();
  }
  raise();
  activateWindow();
}

bool TWordbookForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == WordList && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
    main_.Errors().Run([this] { RemoveSelected(); });
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void TWordbookForm::keyPressEvent(QKeyEvent* event) {
  // Keys the list and the tabs leave unused come here; the filter box keeps its own undo.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    close();
    return;
  }
  if (WordList != nullptr && event->matches(QKeySequence::Undo)) {
    main_.Errors().Run([this] { Undo(); });
    return;
  }
  QWidget::keyPressEvent(event);
}

void TWordbookForm::closeEvent(QCloseEvent* event) {
  if (!settingsFile_.isEmpty()) {
    QSettings(settingsFile_, QSettings::IniFormat).setValue(kSizeKey, size());
  }
  // Undo reaches back only while the window is open.
  removed_.clear();
  QWidget::closeEvent(event);
}

void TWordbookForm::WordsChanged() {
  if (WordList == nullptr) return;
  words_ = memory_.Words();
  WordList->setUpdatesEnabled(false);
  WordList->clear();
  QList<QTreeWidgetItem*> items;
  items.reserve(static_cast<qsizetype>(words_.size()));
  for (const store::TSavedWord& w : words_) {
    const QString chinese = QString::fromStdString(w.chinese);
    items << new QTreeWidgetItem(QStringList{QString::fromStdString(w.word),
                                             QString::fromStdString(w.phonetic),
                                             chinese.section(QLatin1Char('\n'), 0, 0),
                                             Day(w.added)});
  }
  WordList->addTopLevelItems(items);
  WordList->setUpdatesEnabled(true);
  Count->setText(QStringLiteral("共 %1 个单词").arg(words_.size()));
  ApplyFilter();
}

void TWordbookForm::HistoryChanged() {
  if (HistoryList == nullptr || !isVisible()) return;
  const auto history = memory_.History();
  HistoryList->setUpdatesEnabled(false);
  HistoryList->clear();
  QList<QTreeWidgetItem*> items;
  items.reserve(static_cast<qsizetype>(history.size()));
  for (const store::THistoryItem& h : history) {
    items << new QTreeWidgetItem(QStringList{QString::fromStdString(h.word), Minute(h.last),
                                             QString::number(h.count)});
  }
  HistoryList->addTopLevelItems(items);
  HistoryList->setUpdatesEnabled(true);
}

void TWordbookForm::ApplyFilter() {
  const QString text = Filter->text().trimmed();
  for (int i = 0; i < WordList->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = WordList->topLevelItem(i);
    const bool shown = text.isEmpty() || item->text(0).contains(text, Qt::CaseInsensitive) ||
                       item->text(2).contains(text, Qt::CaseInsensitive);
    item->setHidden(!shown);
  }
}

void TWordbookForm::RemoveSelected() {
  std::vector<store::TSavedWord> gone;
  std::vector<std::string> words;
  for (int i = 0; i < WordList->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* item = WordList->topLevelItem(i);
    if (!item->isSelected() || item->isHidden()) continue;
    gone.push_back(words_[static_cast<std::size_t>(i)]);
    words.push_back(gone.back().word);
  }
  if (words.empty()) return;
  memory_.Remove(words);
  removed_.push_back(std::move(gone));
  WordsChanged();
  main_.UpdateMemoryButtons();
}

void TWordbookForm::Undo() {
  if (removed_.empty() || !memory_.Available()) return;
  memory_.Restore(removed_.back());
  removed_.pop_back();
  WordsChanged();
  main_.UpdateMemoryButtons();
}

void TWordbookForm::AddShownForm() {
  const std::string& id = LookupState.CurrentEntryId;
  if (id.empty()) return;
  entry::TCard card = entry::CardOf(EntryTextById(id).value_or(QString()));
  card.word = ui::FromGbk(LookupState.CurrentWord);
  store::TSavedWord saved = SavedWordOf(card);
  saved.added = QDateTime::currentMSecsSinceEpoch();
  memory_.Add(saved);
  WordsChanged();
  main_.UpdateMemoryButtons();
}

void TWordbookForm::ClearHistory() {
  const int answer = main_.Services().dialogs->MessageDlg(
      ui::Gbk("确实要清空全部查词历史吗？"), ui::DialogType::Confirmation,
      ui::DialogButtons::YesNo);
  if (answer != ui::mrYes) return;
  memory_.ClearHistory();
  HistoryChanged();
}

TWordbookForm::TExportKind TWordbookForm::KindOf(const QString& file) {
  return file.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive) ? TExportKind::Csv
                                                                  : TExportKind::Anki;
}

void TWordbookForm::ExportAs() {
  QString file;
  if (AskExportFile) {
    file = AskExportFile();
  } else {
    const QString csv = QStringLiteral("CSV 表格文件 (*.csv)");
    QString chosen;
    file = QFileDialog::getSaveFileName(
        this, QStringLiteral("导出生词本"), QDir::homePath() + QStringLiteral("/青禾生词本.txt"),
        QStringLiteral("Anki 文本文件 (*.txt);;") + csv, &chosen);
    // The type chosen in the dialog names a file given without an ending.
    if (!file.isEmpty() && QFileInfo(file).suffix().isEmpty()) {
      file += chosen == csv ? QStringLiteral(".csv") : QStringLiteral(".txt");
    }
  }
  if (file.isEmpty()) return;
  Export(KindOf(file), file);
  main_.Services().dialogs->MessageDlg(
      ui::ToGbk(QStringLiteral("已导出 %1 个单词到 %2").arg(words_.size()).arg(file)),
      ui::DialogType::Information, ui::DialogButtons::OK);
}

void TWordbookForm::Export(TExportKind kind, const QString& file) {
  words_ = memory_.Words();
  std::vector<entry::TCard> cards;
  QStringList added;
  cards.reserve(words_.size());
  for (const store::TSavedWord& w : words_) {
    entry::TCard card = CardOf(w);
    // Words kept by an older version have no card of their own: the dictionary gives it.
    if (card.chinese.isEmpty() && card.phonetic.isEmpty()) {
      if (const auto id = IdOfWord(ui::ToGbk(card.word))) {
        card = entry::CardOf(EntryTextById(*id).value_or(QString()));
        card.word = QString::fromStdString(w.word);
      }
    }
    cards.push_back(std::move(card));
    added << Day(w.added);
  }
  const QByteArray bytes =
      kind == TExportKind::Anki ? entry::AnkiText(cards) : entry::CsvText(cards, added);

  // Written beside the target and renamed over it only when complete.
  QSaveFile out(file);
  const auto fail = [&](const QString& reason) {
    out.cancelWriting();
    throw ui::EPlatformError(
        ui::ToGbk(QStringLiteral("无法导出到 \"%1\"：%2").arg(QDir::toNativeSeparators(file), reason)));
  };
  if (!out.open(QIODevice::WriteOnly)) fail(out.errorString());
  if (out.write(bytes) != bytes.size()) fail(out.errorString());
  if (!out.commit()) fail(out.errorString());
}

}  // namespace app
