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

// A dictionary's full-text indexing as the button beside the list sees it.
enum class TIndexing : int { Other, Running, Stopped };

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
  // The button 停止建立索引 / 建立索引 for the selected dictionary (hidden until given):
  // state tells where its indexing is, stop(file, true) stops it, stop(file, false) asks again.
  void ControlIndexing(std::function<TIndexing(const QString& file)> state,
                       std::function<void(const QString& file, bool stop)> stop);
  void StopOrResumeIndexing();

  QTreeWidget* List = nullptr;
  QPushButton* AddFilesButton = nullptr;
  QPushButton* AddFolderButton = nullptr;
  QPushButton* RemoveButton = nullptr;
  QPushButton* UpButton = nullptr;
  QPushButton* DownButton = nullptr;
  QPushButton* IndexButton = nullptr;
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
  // The button's text and whether it can be pressed, for the selected dictionary.
  void ShowIndexButton();

  shelf::TShelf& shelf_;
  ui::IFileChooser* files_;
  const TErrorHandler& errors_;
  bool filling_ = false;
  std::function<QString(const QString&)> indexStatus_;
  std::function<TIndexing(const QString&)> indexing_;
  std::function<void(const QString&, bool)> stopIndexing_;
};

// A size for people: "812 KB", "1.4 MB".
QString SizeText(std::uint64_t bytes);

}  // namespace app
