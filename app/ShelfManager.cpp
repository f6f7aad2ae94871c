/*
 * Builds the dictionary-management window and keeps it in step with shelf::TShelf. The constructor
 * lays out the list, the button column and the foot, then wires the shelf's signals: Changed
 * reruns Fill, Progress drives the bar and the status, and Failed writes its text into the status.
 * User actions go the other way: a check box or a button calls a shelf method inside errors_.Run.
 * The filling_ flag marks rows rewritten by code, so itemChanged does not send them back to the
 * shelf as the user's choice. The index column and button do nothing until FollowIndexStatus and
 * ControlIndexing hand in their callbacks.
 */
#include "app/ShelfManager.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "app/RecordingPlayer.h"
#include "shelf/Shelf.h"
#include "ui/Accessible.h"
#include "ui/Ports.h"

namespace app {

// Kilobytes round up and larger units keep decimals: 1023 gives "1023 B", 1536 gives
// (1536+1023)/1024 = "2 KB", 5 MiB gives "5.0 MB", and 1536 MiB gives "1.50 GB".
QString SizeText(std::uint64_t bytes) {
  if (bytes < 1024) return QStringLiteral("%1 B").arg(bytes);
  if (bytes < 1024 * 1024) return QStringLiteral("%1 KB").arg((bytes + 1023) / 1024);
  const double mb = static_cast<double>(bytes) / (1024.0 * 1024.0);
  if (mb < 1024) return QStringLiteral("%1 MB").arg(mb, 0, 'f', 1);
  return QStringLiteral("%1 GB").arg(mb / 1024.0, 0, 'f', 2);
}

TShelfManagerForm::TShelfManagerForm(shelf::TShelf& shelf, TRecordingPlayer& recordings,
                                     ui::IFileChooser* files, const TErrorHandler& errors)
    : QWidget(nullptr, Qt::Window), shelf_(shelf), files_(files), errors_(errors) {
  setObjectName(QStringLiteral("DictManager"));
  setWindowTitle(QStringLiteral("词典管理 - 青禾英语词典"));
  resize(760, 380);
  auto* layout = new QVBoxLayout(this);
  auto* note = new QLabel(
      QStringLiteral(
          "勾选的词典按下列顺序显示在词条之后。可添加 MDict（.mdx）和 StarDict（.ifo）词典。"),
      this);
  note->setWordWrap(true);
  layout->addWidget(note);

  auto* middle = new QHBoxLayout;
  List = new QTreeWidget(this);
  List->setRootIsDecorated(false);
  List->setUniformRowHeights(true);
  List->setAllColumnsShowFocus(true);
  List->setSelectionMode(QAbstractItemView::SingleSelection);
  List->setHeaderLabels({QStringLiteral("词典"), QStringLiteral("格式"), QStringLiteral("词条数"),
                         QStringLiteral("大小"), QStringLiteral("状态"),
                         QStringLiteral("全文索引")});
  List->setColumnWidth(kTitle, 200);
  List->setColumnWidth(kFormat, 70);
  List->setColumnWidth(kHeadwords, 80);
  List->setColumnWidth(kSize, 70);
  List->setColumnWidth(kState, 70);
  middle->addWidget(List, 1);

  middle->addLayout(BuildButtons());
  layout->addLayout(middle);
  layout->addLayout(BuildFoot(recordings));

  // itemChanged also fires when Fill writes text or check states, hence the filling_ guard. Only
  // the title column carries the check box. The row index equals the shelf index because Fill
  // keeps one row per item in shelf order.
  connect(List, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
    if (filling_ || column != kTitle) return;
    const int row = List->indexOfTopLevelItem(item);
    errors_.Run([&] { shelf_.SetEnabled(row, item->checkState(kTitle) == Qt::Checked); });
  });
  connect(List, &QTreeWidget::currentItemChanged, this, &TShelfManagerForm::ShowIndexButton);
  connect(&shelf_, &shelf::TShelf::Changed, this, &TShelfManagerForm::Fill);
  connect(&shelf_, &shelf::TShelf::Progress, this, &TShelfManagerForm::ShowProgress);
  // This must come after BuildFoot, which creates Status; connecting to a null receiver would
  // fail.
  connect(&shelf_, &shelf::TShelf::Failed, Status, &QLabel::setText);
  // The signals report only later changes, so the rows and the progress are first drawn from the
  // shelf as it stands.
  Fill();
  ShowProgress(shelf_.Done(), shelf_.Total());
  ui::NameControls(*this);
}

QVBoxLayout* TShelfManagerForm::BuildButtons() {
  auto* buttons = new QVBoxLayout;
  // Makes a button, adds it to the column and runs its handler through errors_.Run. The handler
  // must take no arguments, which is why Up and Down below are wired by hand to MoveSelected.
  const auto button = [this, buttons](const QString& caption,
                                      void (TShelfManagerForm::*handler)()) {
    auto* b = new QPushButton(caption, this);
    buttons->addWidget(b);
    connect(b, &QPushButton::clicked, this,
            [this, handler] { errors_.Run([&] { (this->*handler)(); }); });
    return b;
  };
  AddFilesButton = button(QStringLiteral("添加文件…"), &TShelfManagerForm::AddFiles);
  AddFolderButton = button(QStringLiteral("添加文件夹…"), &TShelfManagerForm::AddFolder);
  RemoveButton = button(QStringLiteral("移除"), &TShelfManagerForm::RemoveSelected);
  UpButton = new QPushButton(QStringLiteral("上移"), this);
  DownButton = new QPushButton(QStringLiteral("下移"), this);
  buttons->addWidget(UpButton);
  buttons->addWidget(DownButton);
  connect(UpButton, &QPushButton::clicked, this,
          [this] { errors_.Run([this] { MoveSelected(-1); }); });
  connect(DownButton, &QPushButton::clicked, this,
          [this] { errors_.Run([this] { MoveSelected(+1); }); });
  // Starts hidden with the stop caption; ControlIndexing shows it and ShowIndexButton sets the
  // real caption.
  IndexButton = button(QStringLiteral("停止建立索引"), &TShelfManagerForm::StopOrResumeIndexing);
  IndexButton->setVisible(false);
  buttons->addStretch();
  return buttons;
}

QHBoxLayout* TShelfManagerForm::BuildFoot(TRecordingPlayer& recordings) {
  auto* bottom = new QHBoxLayout;
  auto* accentLabel = new QLabel(QStringLiteral("真人发音："), this);
  AccentBox = new QComboBox(this);
  AccentBox->addItems({QStringLiteral("英音"), QStringLiteral("美音")});
  // Index 0 is 英音 and 1 is 美音; any accent other than American shows as 英音.
  AccentBox->setCurrentIndex(recordings.Accent() == shelf::TAccent::American ? 1 : 0);
  AccentBox->setToolTip(QStringLiteral("词典有真人发音时，朗读按钮播放的口音"));
  accentLabel->setBuddy(AccentBox);
  // The lambda holds the player by reference, so the player must outlive this combo box.
  connect(AccentBox, &QComboBox::currentIndexChanged, this, [&recordings](int index) {
    recordings.SetAccent(index == 1 ? shelf::TAccent::American : shelf::TAccent::British);
  });
  bottom->addWidget(accentLabel);
  bottom->addWidget(AccentBox);
  bottom->addSpacing(12);
  Status = new QLabel(this);
  Progress = new QProgressBar(this);
  Progress->setVisible(false);
  bottom->addWidget(Status, 1);
  bottom->addWidget(Progress);
  return bottom;
}

void TShelfManagerForm::ShowAndRaise() {
  // Refills before showing, so the rows match the shelf even if the window was hidden during
  // changes.
  Fill();
  show();
  raise();
  activateWindow();
  List->setFocus();
}

void TShelfManagerForm::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}

void TShelfManagerForm::Fill() {
  filling_ = true;
  const int current = SelectedRow();
  // Rows are kept and rewritten: a change may come from inside one of them (its check box).
  const int n = static_cast<int>(shelf_.Items().size());
  // Surplus rows are taken from the end, so the rows that stay keep their indices.
  while (List->topLevelItemCount() > n)
    delete List->takeTopLevelItem(List->topLevelItemCount() - 1);
  while (List->topLevelItemCount() < n) {
    auto* row = new QTreeWidgetItem(List);
    row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
  }
  for (int i = 0; i < n; ++i) {
    const shelf::TShelfItem& item = shelf_.Items()[static_cast<std::size_t>(i)];
    const shelf::TShelfEntry& e = item.entry;
    QTreeWidgetItem* row = List->topLevelItem(i);
    // Rows are reused and only a failed row sets this tooltip, so it is cleared first to drop an
    // old problem text.
    row->setToolTip(kState, QString());
    row->setCheckState(kTitle, e.enabled ? Qt::Checked : Qt::Unchecked);
    row->setText(kTitle, e.title.isEmpty() ? e.file : e.title);
    row->setToolTip(kTitle, e.file);
    row->setText(kFormat, e.format);
    row->setText(kHeadwords,
                 e.headwords == 0 ? QString() : QLocale::c().toString(qulonglong(e.headwords)));
    row->setText(kSize, e.bytes == 0 ? QString() : SizeText(e.bytes));
    switch (item.state) {
      case shelf::TState::Opening:
        row->setText(kState, QStringLiteral("正在打开…"));
        break;
      case shelf::TState::Failed:
        row->setText(kState, QStringLiteral("无法读取"));
        row->setToolTip(kState, item.problem);
        break;
      case shelf::TState::Open:
        row->setText(kState, QStringLiteral("可用"));
        break;
      case shelf::TState::Closed:
        row->setText(kState, e.enabled ? QString() : QStringLiteral("已停用"));
        break;
    }
  }
  RefreshIndexStatus();
  // When the selected row no longer exists, the last row is selected, or none when the list is
  // empty. For example, with 5 rows and row 4 selected, a removal leaves n = 4 and row 3 is
  // selected. With no selection, current is -1 and nothing changes.
  if (current >= n) List->setCurrentItem(n > 0 ? List->topLevelItem(n - 1) : nullptr);
  filling_ = false;
}

void TShelfManagerForm::FollowIndexStatus(std::function<QString(const QString&)> status) {
  indexStatus_ = std::move(status);
  RefreshIndexStatus();
}

void TShelfManagerForm::RefreshIndexStatus() {
  if (!indexStatus_) return;
  // Fill calls this while filling_ is already true, so the old value is restored rather than
  // cleared.
  const bool wasFilling = filling_;
  filling_ = true;  // not a change of the user's
  // This can run outside Fill, when the row count may differ from the shelf; only rows present in
  // both are written.
  const int n = std::min(List->topLevelItemCount(), static_cast<int>(shelf_.Items().size()));
  for (int i = 0; i < n; ++i) {
    const QString text = indexStatus_(shelf_.Items()[static_cast<std::size_t>(i)].entry.file);
    QTreeWidgetItem* row = List->topLevelItem(i);
    row->setText(kIndex, text);
    row->setToolTip(kIndex, text);
  }
  filling_ = wasFilling;
  ShowIndexButton();
}

void TShelfManagerForm::ControlIndexing(std::function<TIndexing(const QString&)> state,
                                        std::function<void(const QString&, bool)> stop) {
  indexing_ = std::move(state);
  stopIndexing_ = std::move(stop);
  IndexButton->setVisible(true);
  ShowIndexButton();
}

void TShelfManagerForm::ShowIndexButton() {
  if (!indexing_) return;
  const int row = SelectedRow();
  // With no valid selection the state is Other, which leaves the button disabled. Only Stopped
  // offers 建立索引; Running and Other show the stop caption.
  const TIndexing state = row < 0 || row >= static_cast<int>(shelf_.Items().size())
                              ? TIndexing::Other
                              : indexing_(shelf_.Items()[static_cast<std::size_t>(row)].entry.file);
  IndexButton->setText(state == TIndexing::Stopped ? QStringLiteral("建立索引")
                                                   : QStringLiteral("停止建立索引"));
  IndexButton->setEnabled(state != TIndexing::Other);
}

void TShelfManagerForm::StopOrResumeIndexing() {
  const int row = SelectedRow();
  if (!indexing_ || row < 0 || row >= static_cast<int>(shelf_.Items().size())) return;
  const QString file = shelf_.Items()[static_cast<std::size_t>(row)].entry.file;
  const TIndexing state = indexing_(file);
  // The second argument is true for Running, which stops the indexing, and false for Stopped,
  // which asks for it again.
  if (state != TIndexing::Other) stopIndexing_(file, state == TIndexing::Running);
  RefreshIndexStatus();
}

int TShelfManagerForm::SelectedRow() const {
  QTreeWidgetItem* item = List->currentItem();
  return item == nullptr ? -1 : List->indexOfTopLevelItem(item);
}

void TShelfManagerForm::ShowProgress(int done, int total) {
  // Busy only while done < total. When done == total, including 0 of 0, the bar hides and the
  // status is cleared.
  const bool busy = done < total;
  Progress->setVisible(busy);
  if (busy) {
    Progress->setRange(0, total);
    Progress->setValue(done);
    Status->setText(QStringLiteral("正在打开词典…"));
  } else {
    Status->setText(QString());
  }
}

void TShelfManagerForm::AddFiles() {
  // Without a file chooser, the add buttons do nothing. An empty choice (a cancelled dialog) is
  // ignored.
  if (files_ == nullptr) return;
  const QStringList chosen =
      files_->OpenFiles(this, QStringLiteral("添加词典"),
                        QStringLiteral("词典文件 (*.mdx *.MDX *.ifo *.IFO);;所有文件 (*)"));
  if (!chosen.isEmpty()) shelf_.AddFiles(chosen);
}

void TShelfManagerForm::AddFolder() {
  if (files_ == nullptr) return;
  const QString folder = files_->Folder(this, QStringLiteral("添加文件夹中的词典"));
  if (!folder.isEmpty()) shelf_.AddFolder(folder);
}

void TShelfManagerForm::RemoveSelected() { shelf_.Remove(SelectedRow()); }

void TShelfManagerForm::MoveSelected(int delta) {
  const int row = SelectedRow();
  if (row < 0) return;
  shelf_.Move(row, delta);
  // The selection follows the moved row, so repeated presses keep moving the same dictionary. For
  // example, row 2 with delta -1 selects row 1. Moving row 0 up gives -1, which leaves the
  // selection where it is.
  const int to = row + delta;
  if (to >= 0 && to < List->topLevelItemCount()) List->setCurrentItem(List->topLevelItem(to));
}

}  // namespace app
