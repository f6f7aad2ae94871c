#pragma once

// The wordbook window: the saved words, newest first, with a filter, removal with undo and
// export; and the look-up history on a tab of its own. One per run, not modal.

#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

#include "store/UserData.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QAbstractItemModel;
class QTreeView;
class Tflexora;

namespace app {

class TMemory;

class TWordbookForm : public QWidget {
  Q_OBJECT
 public:
  enum class TExportKind { Anki, Csv };

  TWordbookForm(Tflexora& main, TMemory& memory, const QString& settingsFile);
  ~TWordbookForm() override;

  // Shows the window with fresh lists, restored to its remembered size the first time.
  void ShowAndRaise();
  void WordsChanged();
  void HistoryChanged();

  // Removes the selected words; Undo puts the last removal back.
  void RemoveSelected();
  void Undo();
  // Saves the word on show in the main window as it is written, a form included.
  void AddShownForm();
  // Writes the wordbook to file through a temporary file beside it; raises ui::EPlatformError
  // with the reason when it cannot, leaving no partial file. Returns the number of words.
  std::size_t Export(TExportKind kind, const QString& file);
  void ClearHistory();

  // Asks for a file name and exports there: a name ending in ".csv" gets the CSV, any other the
  // Anki text.
  void ExportAs();
  static TExportKind KindOf(const QString& file);
  // Asks for the export's file name; a test may answer instead of the file dialog.
  std::function<QString()> AskExportFile;

  QTabWidget* Tabs = nullptr;
  QLineEdit* Filter = nullptr;
  QTreeView* WordList = nullptr;
  QTreeView* HistoryList = nullptr;
  QLabel* Count = nullptr;
  QPushButton* ExportButton = nullptr;
  QPushButton* AddFormButton = nullptr;
  QPushButton* ClearButton = nullptr;
  QLabel* Unavailable = nullptr;

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void ApplyFilter();

  Tflexora& main_;
  TMemory& memory_;
  QString settingsFile_;
  std::vector<std::vector<store::TSavedWord>> removed_;  // for undo, newest last
  std::vector<store::TSavedWord> words_;                 // as listed
  std::vector<store::THistoryItem> history_;             // as listed
  QAbstractItemModel* wordModel_ = nullptr;
  QAbstractItemModel* historyModel_ = nullptr;
  bool filtered_ = false;  // some rows may be hidden
};

}  // namespace app
