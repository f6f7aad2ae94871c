#pragma once

// The wordbook window: the saved words, newest first, with a filter, removal with undo and
// export; and the look-up history on a tab of its own. One per run, not modal.

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "shelf/CardExtras.h"
#include "store/UserData.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QAbstractItemModel;
class QTreeView;
class Tflexora;

namespace app {

class TMemory;

// What an export adds from the user's dictionaries; both off unless the user asks.
struct TExportChoices {
  bool sound = false;    // the recording, its file beside the export
  bool article = false;  // the first dictionary's article
};
struct TExportResult {
  std::size_t words = 0;
  std::size_t recordings = 0;  // files written into the media folder
  bool cancelled = false;      // stopped while reading the dictionaries; nothing written
};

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
  // with the reason when it cannot, leaving no partial file. The recordings chosen go into
  // MediaFolderOf(file) first; the dictionaries are read off the interface thread, with a
  // progress dialog that can stop the export when that takes a while.
  TExportResult Export(TExportKind kind, const QString& file, TExportChoices choices = {});
  // The folder beside an export that holds its recordings, named like Anki's media folder.
  static QString MediaFolderOf(const QString& file);
  // As the check boxes show them; they are remembered in the settings file.
  TExportChoices Choices() const;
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
  QCheckBox* SoundBox = nullptr;
  QCheckBox* ArticleBox = nullptr;
  QPushButton* AddFormButton = nullptr;
  QPushButton* ClearButton = nullptr;
  QLabel* Unavailable = nullptr;

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void ApplyFilter();
  // The extras of the words from the user's enabled dictionaries; nothing when stopped.
  std::optional<std::vector<shelf::TCardExtras>> ReadExtras(const std::vector<std::string>& words,
                                                            const shelf::TExtrasRequest& request);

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
