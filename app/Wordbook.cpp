#include "app/Wordbook.h"

#include <QAbstractTableModel>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QSaveFile>
#include <QSettings>
#include <QTabWidget>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>
#include <atomic>
#include <exception>
#include <thread>

#include "app/UserMemory.h"
#include "app/lexora.h"
#include "entry/Card.h"
#include "shelf/AccentSetting.h"
#include "shelf/Shelf.h"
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

}  // namespace

TWordbookForm::TWordbookForm(Tflexora& main, TMemory& memory, const QString& settingsFile)
    : QWidget(nullptr, Qt::Window), main_(main), memory_(memory), settingsFile_(settingsFile) {
  setObjectName(QStringLiteral("Wordbook"));
  setWindowTitle(QStringLiteral("生词本 - 青禾英语词典"));
  resize(640, 440);
  if (!settingsFile_.isEmpty()) {
    const QSize size = QSettings(settingsFile_, QSettings::IniFormat).value(kSizeKey).toSize();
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
  // After the button, in the tab order too: options of the export.
  SoundBox = new QCheckBox(QStringLiteral("附带发音"), wordsPage);
  SoundBox->setToolTip(
      QStringLiteral("导出时附上用户词典中的单词录音：声音文件写入导出文件旁的 collection.media "
                     "文件夹，复制到 Anki 的同名文件夹即可播放"));
  ArticleBox = new QCheckBox(QStringLiteral("附带词典释义"), wordsPage);
  ArticleBox->setToolTip(
      QStringLiteral("导出时附上第一部有该词的用户词典的释义（去掉脚本、样式和图片）"));
  for (auto [box, key] : {std::pair{SoundBox, kSoundKey}, std::pair{ArticleBox, kArticleKey}}) {
    if (!settingsFile_.isEmpty()) {
      box->setChecked(QSettings(settingsFile_, QSettings::IniFormat).value(key, false).toBool());
    }
    connect(box, &QCheckBox::toggled, this, [this, key = key](bool on) {
      if (!settingsFile_.isEmpty())
        QSettings(settingsFile_, QSettings::IniFormat).setValue(key, on);
    });
    top->addWidget(box);
  }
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

  WordList->installEventFilter(this);
  connect(Filter, &QLineEdit::textChanged, this, [this] { ApplyFilter(); });
  connect(AddFormButton, &QPushButton::clicked, this, run(&TWordbookForm::AddShownForm));
  connect(ClearButton, &QPushButton::clicked, this, run(&TWordbookForm::ClearHistory));
  // A click on a word shows its entry in the main window.
  const auto show = [this](const QModelIndex& index) {
    const QString word = index.siblingAtColumn(0).data().toString();
    main_.Errors().Run([&] { main_.ShowWord(word); });
  };
  connect(WordList, &QAbstractItemView::clicked, this, show);
  connect(HistoryList, &QAbstractItemView::clicked, this, show);
  // The lists read at the entry pages' zoom, and the zoom keys work here too.
  if (main_.PageZoom != nullptr) {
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
    zoom(main_.PageZoom->Percent());
    connect(main_.PageZoom, &ui::TPageZoom::Changed, this, zoom);
    ui::AddZoomKeys(*this, *main_.PageZoom);
  }
  // Closing the main window ends the program, even with this window still open.
  setAttribute(Qt::WA_QuitOnClose, false);
  // The lists have no caption of their own; their tabs' titles name them.
  WordList->setAccessibleName(QStringLiteral("生词本"));
  HistoryList->setAccessibleName(QStringLiteral("查词历史"));
  ui::NameControls(*this);
}

TWordbookForm::~TWordbookForm() {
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
  const std::string& id = main_.Look().LookupState.CurrentEntryId;
  if (id.empty()) return;
  entry::TCard card = entry::CardOf(EntryTextById(id).value_or(QString()));
  card.word = main_.Look().Word();
  store::TSavedWord saved = SavedWordOf(card);
  saved.added = QDateTime::currentMSecsSinceEpoch();
  memory_.Add(saved);
  WordsChanged();
  main_.UpdateMemoryButtons();
}

void TWordbookForm::ClearHistory() {
  const int answer =
      main_.Services().dialogs->MessageDlg(ui::Gbk("确实要清空全部查词历史吗？"),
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

void TWordbookForm::ExportAs() {
  QString file;
  if (AskExportFile) {
    file = AskExportFile();
  } else {
    const QString csv = QStringLiteral("CSV 表格文件 (*.csv)");
    QString chosen;
    file = QFileDialog::getSaveFileName(this, QStringLiteral("导出生词本"),
                                        QDir::homePath() + QStringLiteral("/青禾生词本.txt"),
                                        QStringLiteral("Anki 文本文件 (*.txt);;") + csv, &chosen);
    // The type chosen in the dialog names a file given without an ending.
    if (!file.isEmpty() && QFileInfo(file).suffix().isEmpty()) {
      file += chosen == csv ? QStringLiteral(".csv") : QStringLiteral(".txt");
    }
  }
  if (file.isEmpty()) return;
  const TExportChoices choices = Choices();
  const TExportResult result = Export(KindOf(file), file, choices);
  if (result.cancelled) return;
  QString message = QStringLiteral("已导出 %1 个单词到 %2").arg(result.words).arg(file);
  if (choices.sound) {
    message += QStringLiteral("\n%1 个发音文件在 %2，请复制到 Anki 的 collection.media 文件夹")
                   .arg(result.recordings)
                   .arg(QDir::toNativeSeparators(MediaFolderOf(file)));
  }
  main_.Services().dialogs->MessageDlg(ui::ToGbk(message), ui::DialogType::Information,
                                       ui::DialogButtons::OK);
}

std::optional<std::vector<shelf::TCardExtras>> TWordbookForm::ReadExtras(
    const std::vector<std::string>& words, const shelf::TExtrasRequest& request) {
  std::vector<QString> files;
  for (const shelf::TShelfItem& item : main_.Shelf().Items()) {
    if (item.entry.enabled && item.state == shelf::TState::Open) files.push_back(item.entry.file);
  }
  if (files.empty()) return std::vector<shelf::TCardExtras>(words.size());
  // Dictionaries of its own: a long export would hold the shelf's readers' locks and stall the
  // window's look-ups meanwhile. Opening again maps the index the first opening cached.
  const TServices& services = main_.Services();
  const shelf::TOpener opener =
      services.openDictionary ? services.openDictionary : shelf::TOpener(&userdict::Open);
  userdict::TOpenOptions options;
  options.cacheFolder = std::filesystem::path(services.cacheFolder.toStdString());

  std::atomic<std::size_t> done{0};
  std::atomic<bool> stop{false}, finished{false};
  std::vector<shelf::TCardExtras> extras;
  std::exception_ptr failure;
  std::thread worker([&] {
    try {
      std::vector<std::unique_ptr<userdict::TUserDictionary>> owned;
      std::vector<const userdict::TUserDictionary*> dictionaries;
      for (const QString& file : files) {
        try {
          owned.push_back(opener(std::filesystem::path(file.toStdString()), options));
          dictionaries.push_back(owned.back().get());
        } catch (const std::exception&) {
          // Changed on disk since the shelf opened it: the cards go without it.
        }
      }
      extras = shelf::ReadExtras(dictionaries, words, request, [&](std::size_t n) {
        done = n;
        return !stop;
      });
    } catch (...) {
      failure = std::current_exception();
    }
    finished = true;
  });
  // Whatever happens here, the thread ends before what it uses does.
  struct TJoin {
    std::atomic<bool>& stop;
    std::thread& thread;
    ~TJoin() {
      stop = true;
      if (thread.joinable()) thread.join();
    }
  } join{stop, worker};

  QProgressDialog progress(QStringLiteral("正在从用户词典读取发音和释义…"), QStringLiteral("取消"),
                           0, static_cast<int>(words.size()), this);
  progress.setWindowTitle(QStringLiteral("导出生词本"));
  progress.setWindowModality(Qt::WindowModal);
  progress.setMinimumDuration(500);
  progress.setAutoClose(false);
  progress.setAutoReset(false);
  QEventLoop loop;
  QTimer tick;
  tick.setInterval(30);
  connect(&tick, &QTimer::timeout, &loop, [&] {
    if (progress.wasCanceled()) stop = true;
    if (finished) {
      loop.quit();
      return;
    }
    progress.setValue(static_cast<int>(done));
  });
  tick.start();
  loop.exec();
  const bool cancelled = progress.wasCanceled();
  progress.close();
  worker.join();
  if (failure) std::rethrow_exception(failure);
  if (cancelled) return std::nullopt;
  return extras;
}

TExportResult TWordbookForm::Export(TExportKind kind, const QString& file, TExportChoices choices) {
  // Read afresh, as another process may have saved words since the list was filled.
  const std::vector<store::TSavedWord> words = memory_.Words();
  std::vector<entry::TCard> cards;
  QStringList added;
  cards.reserve(words.size());
  for (const store::TSavedWord& w : words) {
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
  const auto fail = [&](const QString& reason) {
    throw ui::EPlatformError(
        QStringLiteral("无法导出到 \"%1\"：%2").arg(QDir::toNativeSeparators(file), reason));
  };

  TExportResult result;
  result.words = words.size();
  if (choices.sound || choices.article) {
    std::vector<std::string> names;
    names.reserve(words.size());
    for (const store::TSavedWord& w : words) names.push_back(w.word);
    shelf::TExtrasRequest request;
    request.sound = choices.sound;
    request.article = choices.article;
    request.accent = shelf::AccentSetting(settingsFile_);
    request.mediaFolder = std::filesystem::path(MediaFolderOf(file).toStdString());
    std::optional<std::vector<shelf::TCardExtras>> extras;
    try {
      extras = ReadExtras(names, request);
    } catch (const std::runtime_error& error) {
      fail(UserText(error));
    }
    if (!extras) {
      result.cancelled = true;
      return result;
    }
    for (std::size_t i = 0; i < cards.size() && i < extras->size(); ++i) {
      cards[i].sound = QString::fromStdString((*extras)[i].sound);
      cards[i].article = QString::fromStdString((*extras)[i].article);
      if (!cards[i].sound.isEmpty()) ++result.recordings;
    }
  }
  const entry::TCardFields fields{choices.sound, choices.article};
  const QByteArray bytes = kind == TExportKind::Anki ? entry::AnkiText(cards, fields)
                                                     : entry::CsvText(cards, added, fields);

  // Written beside the target and renamed over it only when complete.
  QSaveFile out(file);
  const auto failWriting = [&](const QString& reason) {
    out.cancelWriting();
    fail(reason);
  };
  if (!out.open(QIODevice::WriteOnly)) failWriting(out.errorString());
  if (out.write(bytes) != bytes.size()) failWriting(out.errorString());
  if (!out.commit()) failWriting(out.errorString());
  return result;
}

}  // namespace app
