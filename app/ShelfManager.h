#pragma once

// The window 词典管理: the user's own dictionaries in the order their articles follow the
// entry, each on or off; files or a folder added, removed, moved up and down. Opening runs off
// the interface thread with a progress bar. One per run, not modal.

#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/ErrorHandler.h"

class QComboBox;
class QHBoxLayout;
class QLabel;
class QProgressBar;
class QPushButton;
class QTreeWidget;
class QVBoxLayout;

namespace shelf {
class TShelf;
}
namespace ui {
class IFileChooser;
}

namespace app {

class TRecordingPlayer;

class TShelfManagerForm : public QWidget {
  Q_OBJECT
 public:
  TShelfManagerForm(shelf::TShelf& shelf, TRecordingPlayer& recordings, ui::IFileChooser* files,
                    const TErrorHandler& errors);

  void ShowAndRaise();

  void AddFiles();
  void AddFolder();
  void RemoveSelected();
  void MoveSelected(int delta);

  // Columns of List.
  enum { kTitle, kFormat, kHeadwords, kSize, kState, kIndex };

  // The full-text index's state of a dictionary file for the column 全文索引, asked again on
  // every RefreshIndexStatus.
  void FollowIndexStatus(std::function<QString(const QString& file)> status);
  void RefreshIndexStatus();

  QTreeWidget* List = nullptr;
  QPushButton* AddFilesButton = nullptr;
  QPushButton* AddFolderButton = nullptr;
  QPushButton* RemoveButton = nullptr;
  QPushButton* UpButton = nullptr;
  QPushButton* DownButton = nullptr;
  QProgressBar* Progress = nullptr;
  // The accent of the recordings the speak buttons play: 英音 (0) or 美音 (1).
  QComboBox* AccentBox = nullptr;
  QLabel* Status = nullptr;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // The column of buttons beside the list, each wired to its handler.
  QVBoxLayout* BuildButtons();
  // The row under the list: the accent the speak buttons play, the status and the progress.
  QHBoxLayout* BuildFoot(TRecordingPlayer& recordings);
  void Fill();
  int SelectedRow() const;
  void ShowProgress(int done, int total);

  shelf::TShelf& shelf_;
  ui::IFileChooser* files_;
  const TErrorHandler& errors_;
  bool filling_ = false;
  std::function<QString(const QString&)> indexStatus_;
};

// A size for people: "812 KB", "1.4 MB".
QString SizeText(std::uint64_t bytes);

}  // namespace app
