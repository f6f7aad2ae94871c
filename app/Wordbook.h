#pragma once

// The wordbook window: the saved words, newest first, with a filter, removal with undo and
// export; and the look-up history on a tab of its own. One per run, not modal.

#include <QFutureWatcher>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/WordbookExport.h"
#include "shelf/Shelf.h"
#include "store/UserData.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressDialog;
class QPushButton;
class QTabWidget;
class QAbstractItemModel;
class QHBoxLayout;
class QTreeView;

namespace ui {
class IDialogs;
class TPageZoom;
}  // namespace ui

namespace app {

class TErrorHandler;
class TMemory;

// The entry on show in the main window.
struct TShownEntry {
  std::string id;  // decimal digits; empty: none is on show
  QString word;    // its headword
};

// What the wordbook window asks of the rest of the program; the main window hands it in.
struct TWordbookLinks {
  TMemory* memory = nullptr;
  const TErrorHandler* errors = nullptr;
  ui::IDialogs* dialogs = nullptr;
  // The entry pages' zoom, which the lists follow; null: they keep their size.
  ui::TPageZoom* zoom = nullptr;
  // The settings file (INI) the window's size and the export's choices are kept in; empty:
  // nothing is kept.
  QString settingsFile;
  // Shows a word's entry in the main window, as a quick search for it would.
  std::function<void(const QString& word)> showWord;
  // The entry on show in the main window.
  std::function<TShownEntry()> shownEntry;
  // The saved words changed here; the main window's buttons follow.
  std::function<void()> memoryChanged;
  // The user's dictionaries, whose enabled and open ones an export reads, opening them again
  // through openDictionary (userdict::Open when null) with their indexes in cacheFolder.
  const shelf::TShelf* shelf = nullptr;
  shelf::TOpener openDictionary;
  QString cacheFolder;
};

class TWordbookForm : public QWidget {
  Q_OBJECT
 public:
  using TExportKind = app::TExportKind;

  explicit TWordbookForm(TWordbookLinks links);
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
  // MediaFolderOf(file) first. All of it on the calling thread.
  TExportResult Export(TExportKind kind, const QString& file, TExportChoices choices = {});
  // The folder beside an export that holds its recordings, named like Anki's media folder.
  static QString MediaFolderOf(const QString& file);
  // As the check boxes show them; they are remembered in the settings file.
  TExportChoices Choices() const;
  void ClearHistory();

  // Asks for a file name and exports there: a name ending in ".csv" gets the CSV, any other the
  // Anki text. An export that reads the user's dictionaries runs off the interface thread and
  // returns at once: a progress dialog can stop it, and the export's controls wait until it
  // ends; its failure reaches the error box when it ends.
  void ExportAs();
  // An export of ExportAs is still running.
  bool Exporting() const { return exportWatcher_ != nullptr; }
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
  void BuildWordsTab();
  void BuildHistoryTab();
  // The export's options, kept in the settings file.
  void AddChoiceBoxes(QHBoxLayout& row);
  void FollowZoom();
  void ApplyFilter();
  // Runs handler under the error handler when button is clicked.
  void Wire(QPushButton* button, void (TWordbookForm::*handler)());
  QString ChooseExportFile();
  // Everything an export needs, read here so that the rest may run on another thread.
  std::shared_ptr<TExportJob> PrepareExport(TExportKind kind, const QString& file,
                                            TExportChoices choices) const;
  // Reads the dictionaries for job off the interface thread; EndExport follows on it.
  void StartExport(std::shared_ptr<TExportJob> job);
  void EndExport();
  void SetExportEnabled(bool enabled);
  void ReportExport(const TExportJob& job, const TExportResult& result);

  TWordbookLinks links_;
  TMemory& memory_;
  // The export ExportAs runs off the interface thread, and its progress; null when none runs.
  std::shared_ptr<TExportJob> exportJob_;
  QFutureWatcher<TExtras>* exportWatcher_ = nullptr;
  QProgressDialog* progress_ = nullptr;
  std::vector<std::vector<store::TSavedWord>> removed_;  // for undo, newest last
  std::vector<store::TSavedWord> words_;                 // as listed
  std::vector<store::THistoryItem> history_;             // as listed
  QAbstractItemModel* wordModel_ = nullptr;
  QAbstractItemModel* historyModel_ = nullptr;
  bool filtered_ = false;  // some rows may be hidden
};

}  // namespace app
