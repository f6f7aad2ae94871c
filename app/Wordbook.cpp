#include "app/Wordbook.h"

#include <QAbstractTableModel>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QException>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPromise>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <atomic>
#include <exception>
#include <utility>

#include "app/ErrorHandler.h"
#include "app/UserMemory.h"
#include "entry/Card.h"
#include "shelf/AccentSetting.h"
#include "ui/Accessible.h"
#include "ui/Gbk.h"
#include "ui/PageZoom.h"
#include "ui/Ports.h"

namespace app {

namespace {

const QString kSizeKey = QStringLiteral("Wordbook/size");
const QString kSoundKey = QStringLiteral("Wordbook/exportSound");
const QString kArticleKey = QStringLiteral("Wordbook/exportArticle");

QString Day(std::int64_t msecs) {
  return QDateTime::fromMSecsSinceEpoch(msecs).toString(QStringLiteral("yyyy-MM-dd"));
}

QString Minute(std::int64_t msecs) {
  return QDateTime::fromMSecsSinceEpoch(msecs).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

// Rows read from the user database, made text only for the rows drawn: a wordbook of ten
// thousand words opens without ten thousand items.
class TRowsModel : public QAbstractTableModel {
 public:
  TRowsModel(const QStringList& headers, std::function<QString(int, int)> text, QObject* parent)
      : QAbstractTableModel(parent), headers_(headers), text_(std::move(text)) {}

  void Reset(std::size_t rows) {
    beginResetModel();
    rows_ = static_cast<int>(rows);
    endResetModel();
  }
  int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : rows_; }
  int columnCount(const QModelIndex& parent) const override {
    return parent.isValid() ? 0 : static_cast<int>(headers_.size());
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (role != Qt::DisplayRole || !index.isValid()) return {};
    return text_(index.row(), index.column());
  }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    return headers_.value(section);
  }

 private:
  QStringList headers_;
  std::function<QString(int, int)> text_;
  int rows_ = 0;
};

QTreeView* List(QAbstractItemModel* model, QWidget* parent) {
  auto* list = new QTreeView(parent);
  list->setModel(model);
  list->setRootIsDecorated(false);
  list->setUniformRowHeights(true);
  list->setAllColumnsShowFocus(true);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  return list;
}

QString FirstLine(const std::string& lines) {
  const std::size_t end = lines.find('\n');
  return QString::fromStdString(end == std::string::npos ? lines : lines.substr(0, end));
}

// A finished future's result; what its work threw is thrown again here, as it was thrown.
template <class T>
T ResultOf(const QFuture<T>& future) {
  try {
    return future.result();
  } catch (const QUnhandledException& unhandled) {
    if (unhandled.exception()) std::rethrow_exception(unhandled.exception());
    throw;
  }
}

}  // namespace

TWordbookForm::TWordbookForm(TWordbookLinks links)
    : QWidget(nullptr, Qt::Window), links_(std::move(links)), memory_(*links_.memory) {
  setObjectName(QStringLiteral("Wordbook"));
  setWindowTitle(QStringLiteral("生词本 - 青禾英语词典"));
  resize(640, 440);
  if (!links_.settingsFile.isEmpty()) {
    const QSize size =
        QSettings(links_.settingsFile, QSettings::IniFormat).value(kSizeKey).toSize();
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

  Tabs = new QTabWidget(this);
  layout->addWidget(Tabs);
  BuildWordsTab();
  BuildHistoryTab();

  WordList->installEventFilter(this);
  connect(Filter, &QLineEdit::textChanged, this, [this] { ApplyFilter(); });
  Wire(ExportButton, &TWordbookForm::ExportAs);
  Wire(AddFormButton, &TWordbookForm::AddShownForm);
  Wire(ClearButton, &TWordbookForm::ClearHistory);
  // A click on a word shows its entry in the main window.
  const auto show = [this](const QModelIndex& index) {
    const QString word = index.siblingAtColumn(0).data().toString();
    links_.errors->Run([&] { links_.showWord(word); });
  };
  connect(WordList, &QAbstractItemView::clicked, this, show);
  connect(HistoryList, &QAbstractItemView::clicked, this, show);
  FollowZoom();
  // Closing the main window ends the program, even with this window still open.
  setAttribute(Qt::WA_QuitOnClose, false);
  // The lists have no caption of their own; their tabs' titles name them.
  WordList->setAccessibleName(QStringLiteral("生词本"));
  HistoryList->setAccessibleName(QStringLiteral("查词历史"));
  ui::NameControls(*this);
}

void TWordbookForm::BuildWordsTab() {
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
  top->addWidget(ExportButton);
  AddChoiceBoxes(*top);
  wordsLayout->addLayout(top);
  wordModel_ = new TRowsModel(
      {QStringLiteral("单词"), QStringLiteral("音标"), QStringLiteral("释义"),
       QStringLiteral("加入日期")},
      [this](int row, int column) {
        const store::TSavedWord& w = words_[static_cast<std::size_t>(row)];
        switch (column) {
          case 0:
            return QString::fromStdString(w.word);
          case 1:
            return QString::fromStdString(w.phonetic);
          case 2:
            return FirstLine(w.chinese);
          default:
            return Day(w.added);
        }
      },
      this);
  WordList = List(wordModel_, wordsPage);
  WordList->setSelectionMode(QAbstractItemView::ExtendedSelection);
  WordList->setColumnWidth(0, 120);
  WordList->setColumnWidth(1, 150);
  WordList->setColumnWidth(2, 200);
  wordsLayout->addWidget(WordList);
  Count = new QLabel(wordsPage);
  wordsLayout->addWidget(Count);
  Tabs->addTab(wordsPage, QStringLiteral("生词本"));
}

void TWordbookForm::AddChoiceBoxes(QHBoxLayout& row) {
  // After the export button, in the tab order too: options of the export.
  SoundBox = new QCheckBox(QStringLiteral("附带发音"), row.parentWidget());
  SoundBox->setToolTip(
      QStringLiteral("导出时附上用户词典中的单词录音：声音文件写入导出文件旁的 collection.media "
                     "文件夹，复制到 Anki 的同名文件夹即可播放"));
  ArticleBox = new QCheckBox(QStringLiteral("附带词典释义"), row.parentWidget());
  ArticleBox->setToolTip(
      QStringLiteral("导出时附上第一部有该词的用户词典的释义（去掉脚本、样式和图片）"));
  const QString& settings = links_.settingsFile;
  for (auto [box, key] : {std::pair{SoundBox, kSoundKey}, std::pair{ArticleBox, kArticleKey}}) {
    if (!settings.isEmpty()) {
      box->setChecked(QSettings(settings, QSettings::IniFormat).value(key, false).toBool());
    }
    connect(box, &QCheckBox::toggled, this, [settings, key = key](bool on) {
      if (!settings.isEmpty()) QSettings(settings, QSettings::IniFormat).setValue(key, on);
    });
    row.addWidget(box);
  }
}

void TWordbookForm::BuildHistoryTab() {
  auto* historyPage = new QWidget(Tabs);
  auto* historyLayout = new QVBoxLayout(historyPage);
  historyModel_ = new TRowsModel(
      {QStringLiteral("单词"), QStringLiteral("最近查询"), QStringLiteral("次数")},
      [this](int row, int column) {
        const store::THistoryItem& h = history_[static_cast<std::size_t>(row)];
        switch (column) {
          case 0:
            return QString::fromStdString(h.word);
          case 1:
            return Minute(h.last);
          default:
            return QString::number(h.count);
        }
      },
      this);
  HistoryList = List(historyModel_, historyPage);
  HistoryList->setColumnWidth(0, 200);
  HistoryList->setColumnWidth(1, 160);
  historyLayout->addWidget(HistoryList);
  ClearButton = new QPushButton(QStringLiteral("清空历史"), historyPage);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch(1);
  bottom->addWidget(ClearButton);
  historyLayout->addLayout(bottom);
  Tabs->addTab(historyPage, QStringLiteral("查词历史"));
}

void TWordbookForm::FollowZoom() {
  // The lists read at the entry pages' zoom, and the zoom keys work here too.
  if (links_.zoom == nullptr) return;
  const QFont base = WordList->font();
  const auto zoom = [this, base](int percent) {
    QFont font = base;
    if (base.pointSizeF() > 0) {
      font.setPointSizeF(base.pointSizeF() * percent / 100.0);
    } else {
      font.setPixelSize(std::max(1, base.pixelSize() * percent / 100));
    }
    WordList->setFont(font);
    HistoryList->setFont(font);
  };
  zoom(links_.zoom->Percent());
  connect(links_.zoom, &ui::TPageZoom::Changed, this, zoom);
  ui::AddZoomKeys(*this, *links_.zoom);
}

void TWordbookForm::Wire(QPushButton* button, void (TWordbookForm::*handler)()) {
  connect(button, &QPushButton::clicked, this,
          [this, handler] { links_.errors->Run([&] { (this->*handler)(); }); });
}

TWordbookForm::~TWordbookForm() {
  if (exportWatcher_ != nullptr) {
    // The program is ending with an export running: it stops, and nothing is written.
    exportJob_->stop = true;
    exportWatcher_->disconnect(this);
    links_.errors->Run([this] {
      WriteExport(*exportJob_, [this]() -> TExtras {
        ResultOf(exportWatcher_->future());
        return std::nullopt;
      });
    });
  }
  // The lists outlive the rows they read: the widget base goes after the members.
  if (wordModel_ != nullptr) static_cast<TRowsModel*>(wordModel_)->Reset(0);
  if (historyModel_ != nullptr) static_cast<TRowsModel*>(historyModel_)->Reset(0);
}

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
    links_.errors->Run([this] { RemoveSelected(); });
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
    links_.errors->Run([this] { Undo(); });
    return;
  }
  QWidget::keyPressEvent(event);
}

void TWordbookForm::closeEvent(QCloseEvent* event) {
  if (!links_.settingsFile.isEmpty()) {
    QSettings(links_.settingsFile, QSettings::IniFormat).setValue(kSizeKey, size());
  }
  // Undo reaches back only while the window is open.
  removed_.clear();
  QWidget::closeEvent(event);
}

void TWordbookForm::WordsChanged() {
  if (WordList == nullptr) return;
  words_ = memory_.Words();
  static_cast<TRowsModel*>(wordModel_)->Reset(words_.size());
  Count->setText(QStringLiteral("共 %1 个单词").arg(words_.size()));
  ApplyFilter();
}

void TWordbookForm::HistoryChanged() {
  if (HistoryList == nullptr || !isVisible()) return;
  history_ = memory_.History();
  static_cast<TRowsModel*>(historyModel_)->Reset(history_.size());
}

void TWordbookForm::ApplyFilter() {
  const QString text = Filter->text().trimmed();
  if (text.isEmpty() && !filtered_) return;
  filtered_ = !text.isEmpty();
  for (std::size_t i = 0; i < words_.size(); ++i) {
    const bool shown = text.isEmpty() ||
                       QString::fromStdString(words_[i].word).contains(text, Qt::CaseInsensitive) ||
                       FirstLine(words_[i].chinese).contains(text, Qt::CaseInsensitive);
    WordList->setRowHidden(static_cast<int>(i), QModelIndex(), !shown);
  }
}

void TWordbookForm::RemoveSelected() {
  std::vector<store::TSavedWord> gone;
  std::vector<std::string> words;
  for (const QModelIndex& index : WordList->selectionModel()->selectedRows()) {
    if (WordList->isRowHidden(index.row(), QModelIndex())) continue;
    gone.push_back(words_[static_cast<std::size_t>(index.row())]);
    words.push_back(gone.back().word);
  }
  if (words.empty()) return;
  memory_.Remove(words);
  removed_.push_back(std::move(gone));
  WordsChanged();
  links_.memoryChanged();
}

void TWordbookForm::Undo() {
  if (removed_.empty() || !memory_.Available()) return;
  memory_.Restore(removed_.back());
  removed_.pop_back();
  WordsChanged();
  links_.memoryChanged();
}

void TWordbookForm::AddShownForm() {
  const TShownEntry shown = links_.shownEntry();
  if (shown.id.empty()) return;
  entry::TCard card = entry::CardOf(EntryTextById(shown.id).value_or(QString()));
  card.word = shown.word;
  store::TSavedWord saved = SavedWordOf(card);
  saved.added = QDateTime::currentMSecsSinceEpoch();
  memory_.Add(saved);
  WordsChanged();
  links_.memoryChanged();
}

void TWordbookForm::ClearHistory() {
  const int answer =
      links_.dialogs->MessageDlg(ui::Gbk("确实要清空全部查词历史吗？"),
                                 ui::DialogType::Confirmation, ui::DialogButtons::YesNo);
  if (answer != ui::mrYes) return;
  memory_.ClearHistory();
  HistoryChanged();
}

TWordbookForm::TExportKind TWordbookForm::KindOf(const QString& file) {
  return file.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive) ? TExportKind::Csv
                                                                   : TExportKind::Anki;
}

QString TWordbookForm::MediaFolderOf(const QString& file) {
  return QFileInfo(file).absolutePath() + QStringLiteral("/collection.media");
}

TExportChoices TWordbookForm::Choices() const {
  TExportChoices choices;
  if (SoundBox != nullptr) choices.sound = SoundBox->isChecked();
  if (ArticleBox != nullptr) choices.article = ArticleBox->isChecked();
  return choices;
}

QString TWordbookForm::ChooseExportFile() {
  if (AskExportFile) return AskExportFile();
  const QString csv = QStringLiteral("CSV 表格文件 (*.csv)");
  QString chosen;
  QString file = QFileDialog::getSaveFileName(
      this, QStringLiteral("导出生词本"), QDir::homePath() + QStringLiteral("/青禾生词本.txt"),
      QStringLiteral("Anki 文本文件 (*.txt);;") + csv, &chosen);
  // The type chosen in the dialog names a file given without an ending.
  if (!file.isEmpty() && QFileInfo(file).suffix().isEmpty()) {
    file += chosen == csv ? QStringLiteral(".csv") : QStringLiteral(".txt");
  }
  return file;
}

void TWordbookForm::ExportAs() {
  if (Exporting()) return;
  const QString file = ChooseExportFile();
  if (file.isEmpty()) return;
  std::shared_ptr<TExportJob> job = PrepareExport(KindOf(file), file, Choices());
  if (job->WantsExtras() && !job->dictionaries.empty()) {
    StartExport(std::move(job));
    return;
  }
  ReportExport(*job, WriteExport(*job, [&] { return ReadExtras(*job, nullptr); }));
}

void TWordbookForm::ReportExport(const TExportJob& job, const TExportResult& result) {
  if (result.cancelled) return;
  QString message = QStringLiteral("已导出 %1 个单词到 %2").arg(result.words).arg(job.file);
  if (job.choices.sound) {
    message += QStringLiteral("\n%1 个发音文件在 %2，请复制到 Anki 的 collection.media 文件夹")
                   .arg(result.recordings)
                   .arg(QDir::toNativeSeparators(MediaFolderOf(job.file)));
  }
  links_.dialogs->MessageDlg(ui::ToGbk(message), ui::DialogType::Information,
                             ui::DialogButtons::OK);
}

void TWordbookForm::StartExport(std::shared_ptr<TExportJob> job) {
  exportJob_ = job;
  SetExportEnabled(false);
  const int words = static_cast<int>(job->words.size());
  progress_ = new QProgressDialog(QStringLiteral("正在从用户词典读取发音和释义…"),
                                  QStringLiteral("取消"), 0, words, this);
  progress_->setWindowTitle(QStringLiteral("导出生词本"));
  progress_->setWindowModality(Qt::WindowModal);
  progress_->setMinimumDuration(500);
  progress_->setAutoClose(false);
  progress_->setAutoReset(false);
  // The cancel button stops the reading at once; a cancel by other means with the next word.
  connect(progress_, &QProgressDialog::canceled, this, [job] { job->stop = true; });
  exportWatcher_ = new QFutureWatcher<TExtras>(this);
  connect(exportWatcher_, &QFutureWatcherBase::progressValueChanged, this, [this, job](int done) {
    if (progress_ == nullptr) return;
    progress_->setValue(done);
    if (progress_->wasCanceled()) job->stop = true;
  });
  connect(exportWatcher_, &QFutureWatcherBase::finished, this,
          [this] { links_.errors->Run([this] { EndExport(); }); });
  exportWatcher_->setFuture(QtConcurrent::run([job, words](QPromise<TExtras>& promise) {
    promise.setProgressRange(0, words);
    promise.addResult(ReadExtras(
        *job, [&promise](std::size_t done) { promise.setProgressValue(static_cast<int>(done)); }));
  }));
}

void TWordbookForm::EndExport() {
  const std::shared_ptr<TExportJob> job = std::exchange(exportJob_, nullptr);
  QFutureWatcher<TExtras>* watcher = std::exchange(exportWatcher_, nullptr);
  watcher->deleteLater();
  const bool cancelled = progress_->wasCanceled();
  delete std::exchange(progress_, nullptr);
  SetExportEnabled(true);
  const TExportResult result = WriteExport(*job, [&]() -> TExtras {
    TExtras extras = ResultOf(watcher->future());
    if (cancelled) return std::nullopt;
    return extras;
  });
  ReportExport(*job, result);
}

void TWordbookForm::SetExportEnabled(bool enabled) {
  for (QWidget* control : std::initializer_list<QWidget*>{ExportButton, SoundBox, ArticleBox}) {
    control->setEnabled(enabled);
  }
}

std::shared_ptr<TExportJob> TWordbookForm::PrepareExport(TExportKind kind, const QString& file,
                                                         TExportChoices choices) const {
  auto job = std::make_shared<TExportJob>();
  job->kind = kind;
  job->file = file;
  job->choices = choices;
  // Read afresh, as another process may have saved words since the list was filled.
  const std::vector<store::TSavedWord> words = memory_.Words();
  job->cards.reserve(words.size());
  for (const store::TSavedWord& w : words) {
    entry::TCard card = CardOf(w);
    // Words kept by an older version have no card of their own: the dictionary gives it.
    if (card.chinese.isEmpty() && card.phonetic.isEmpty()) {
      if (const auto id = IdOfWord(ui::ToGbk(card.word))) {
        card = entry::CardOf(EntryTextById(*id).value_or(QString()));
        card.word = QString::fromStdString(w.word);
      }
    }
    job->cards.push_back(std::move(card));
    job->added << Day(w.added);
    job->words.push_back(w.word);
  }
  if (!job->WantsExtras()) return job;
  job->request.sound = choices.sound;
  job->request.article = choices.article;
  job->request.accent = shelf::AccentSetting(links_.settingsFile);
  job->request.mediaFolder = std::filesystem::path(MediaFolderOf(file).toStdString());
  if (links_.shelf != nullptr) {
    for (const shelf::TShelfItem& item : links_.shelf->Items()) {
      if (item.entry.enabled && item.state == shelf::TState::Open)
        job->dictionaries.push_back(item.entry.file);
    }
  }
  job->opener = links_.openDictionary ? links_.openDictionary : shelf::TOpener(&userdict::Open);
  job->options.cacheFolder = std::filesystem::path(links_.cacheFolder.toStdString());
  return job;
}

TExportResult TWordbookForm::Export(TExportKind kind, const QString& file, TExportChoices choices) {
  const std::shared_ptr<TExportJob> job = PrepareExport(kind, file, choices);
  return WriteExport(*job, [&] { return ReadExtras(*job, nullptr); });
}

}  // namespace app
