#pragma once

// The main window: every control of the dictionary and the handlers wired to them. The window
// builds its controls, wires them and keeps the handlers; the work of each group of them is an
// object of its own (the result list, the entry page, the user's articles, the trail and the
// wordbook, the selection tool, the pointer's look-up), handed the widgets it draws in, the
// look-up and callbacks, never the window.

#include <QIcon>
#include <QString>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "app/ErrorHandler.h"
#include "app/Services.h"
#include "lookup/Lookup.h"
#include "ui/ArticleView.h"
#include "ui/Ports.h"
#include "userdict/UserDictionary.h"

class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QToolBar;
class QTimer;
class QToolButton;

namespace app {
class TEntryPage;
class TFullText;
class TFullTextList;
class THandedIn;
class TMemory;
class TPointerLookup;
class TRecordingPlayer;
class TRemember;
class TResultList;
class TSelectionTool;
class TShelfArticles;
class TShelfManagerForm;
class TWordbookForm;
struct TWordbookLinks;
}  // namespace app
namespace search {
struct TSearchStatement;
}  // namespace search
namespace shelf {
class TShelf;
}  // namespace shelf

namespace ui {
class TClientDataSet;
class TDBGridEh;
class TEdit;
class TEmbeddedWB;
class TGlobalShortcut;
class TGroupBox;
class TLabel;
class TPageZoom;
class IPageFetcher;
class TSelectionWatch;
}  // namespace ui
namespace app {
class TSuggestionList;
class TSelectionPopup;
}  // namespace app

class Tflexora : public QWidget {
  Q_OBJECT

 public:
  // Builds the layout, wires the handlers and runs FormCreate (its errors go to the error box).
  explicit Tflexora(const TServices& services, QWidget* parent = nullptr);
  ~Tflexora() override;

  QGroupBox* RadioGroup1 = nullptr;
  QGroupBox* GroupBox1 = nullptr;
  ui::TGroupBox* GroupBox2 = nullptr;
  ui::TDBGridEh* DBGridEh1 = nullptr;
  ui::TEdit* Edit1 = nullptr;
  ui::TClientDataSet* ClientDataSet1 = nullptr;
  QRadioButton* r1 = nullptr;
  QRadioButton* r2 = nullptr;
  QRadioButton* r3 = nullptr;
  QRadioButton* r4 = nullptr;
  QGroupBox* GroupBox3 = nullptr;
  ui::TEdit* eso = nullptr;
  QPushButton* Button1 = nullptr;
  QLabel* Label1 = nullptr;
  // 全文, right of the find button: the quick search looks through the texts of the entries and
  // of the user's dictionaries switched on; its results are drawn over the result list.
  QCheckBox* FullTextBox = nullptr;
  app::TFullTextList* FullTextList = nullptr;
  std::array<QIcon, 2> ImageList1;  // 0 copy, 1 loudspeaker
  QToolBar* ToolBar1 = nullptr;
  QToolButton* ToolButton1 = nullptr;
  QToolButton* ToolButton2 = nullptr;
  QToolButton* ToolButton3 = nullptr;  // back
  QToolButton* ToolButton4 = nullptr;  // forward
  QToolButton* ToolButton5 = nullptr;  // wordbook star
  QToolButton* ToolButton6 = nullptr;  // the selection popup (划词翻译) on or off
  // 用快捷键查选中的词, in ToolButton6's menu once the desktop offers to bind keys; checked while
  // the key is bound.
  QAction* ShortcutAction = nullptr;
  ui::ISpeechVoice* SpVoice1 = nullptr;
  ui::TLabel* Label2 = nullptr;
  ui::TLabel* Label3 = nullptr;
  ui::TLabel* Label4 = nullptr;
  ui::TEmbeddedWB* EmbeddedWB1 = nullptr;
  ui::TLabel* Label5 = nullptr;
  // The entry pages' zoom, remembered in the settings file; every entry view follows it
  // (view->FollowZoom(PageZoom)).
  ui::TPageZoom* PageZoom = nullptr;
  app::TSuggestionList* SuggestionList1 = nullptr;  // made when first needed
  ui::TLabel* Label6 = nullptr;                     // opens the wordbook
  ui::TLabel* Label7 = nullptr;                     // opens the dictionary manager
  // Why a recording could not be played; hidden until then and from the next entry on.
  QLabel* SoundStatus = nullptr;

  // The look-up behind every handler, and its state (LookupState).
  lookup::TLookup& Look() const { return *look_; }
  // Result list.
  void showxx(const search::TSearchStatement& statement, int mode);
  // A statement handed in as text runs as written (the start-up listing).
  void showxx(const std::string& statement, int mode);
  void showeno(int mode);
  void DBGridEh1CellClick();
  // Entry page.
  void shownr(const std::string& statement);
  void Label2Click();
  // Search.
  void Edit1Change();
  void Edit1Click();
  void esoKeyPress(char& Key);
  void Button1Click();
  // Pronunciation, copy command.
  void ToolButton1Click();
  void ToolButton2Click();
  // Start-up and labels, desktop shortcut.
  void FormCreate();
  void Label3Click();
  void Label4Click();
  void Label5Click();
  bool CreateShortcut(const std::string& target, const std::string& linkName,
                      const std::string& directory, int folder);
  // Selection popup: the toggle, and the handler of a change of the primary selection made by
  // another program. The popup exists once it was first needed.
  void ToolButton6Click();
  void SelectionChanged(const QString& selection);
  // Asked for by a key (--lookup-selection): the selection of now in the popup, whether or
  // not the toggle is on.
  void LookUpSelection();
  // The word under the pointer (--lookup-at-pointer) and the words of a picture
  // (--lookup-in-picture), in the popup whether or not the toggle is on.
  void LookUpAtPointer();
  void LookUpInPicture(const QByteArray& bytes);
  // The picture on the clipboard (--lookup-clipboard-picture), the same way.
  void LookUpClipboardPicture();
  // A picture of the screen the learner takes through the desktop (--lookup-screenshot).
  void LookUpScreenshot();
  app::TSelectionPopup* Popup() const;
  // Every way in from outside (a second start, the session bus, the selection popup) looks up
  // through here: brings the window up and sets Edit1 as if the text were typed, read as a
  // reader means it (app/HandedIn.h).
  void LookUpHandedIn(const QString& handedIn);
  // Brings the window to the front: un-minimised, raised, activated.
  void BringToFront();

  // Back and forward, history and wordbook (app/Remember.h).
  void ToolButton3Click();
  void ToolButton4Click();
  void ToolButton5Click();
  void Label6Click();
  app::TMemory& Memory();
  // 全文.
  app::TFullText& FullText() { return *fullText_; }

  // The user's own dictionaries: their manager window, and their articles after the entry on
  // show (app/ShelfArticles.h).
  void Label7Click();
  shelf::TShelf& Shelf() { return *shelf_; }
  app::TShelfManagerForm* ShelfManager() const { return manager_.get(); }
  // The recordings of the user's dictionaries: the speak buttons' and the sound links'.
  app::TRecordingPlayer& RecordingPlayer() { return *recordings_; }
  // The frame of MDict articles once one was shown; null before.
  ui::TArticleView* ArticleView() const;
  // The strip of the dictionaries of the entry on show, over the page while the user's
  // dictionaries have articles for it: ours first, each with its number of articles; a click
  // scrolls the page to that dictionary.
  QWidget* DictStrip = nullptr;
  app::TWordbookForm* Wordbook() const;
  // What the wordbook window is handed of this window.
  app::TWordbookLinks WordbookLinks();
  // Starts again with every keystroke that shows an entry; the entry joins when it runs out.
  QTimer* TypingTimer() const;

  const TServices& Services() const { return services_; }
  const app::TErrorHandler& Errors() const { return errors_; }
  // The statement FormCreate handed to showxx for the start-up listing; empty before that.
  const std::string& StartupStatement() const { return startupStatement_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildLayout();
  void WireHandlers();
  void SetUpShelf();
  void SetUpFullText();
  // Draws what a look-up changed (the suggestions, the list, the entry) in that order, then
  // raises what ended it; mode as showxx's.
  void Draw(lookup::TLookedUp result, int mode = lookup::kSilent);
  // Did you mean: typing that finds no row offers close headwords.
  void OfferSuggestions(const QStringList& words);
  void CloseSuggestions();
  // The popup just made follows this window: its zoom, the user's dictionaries, recordings.
  void FitPopup(app::TSelectionPopup& popup);
  app::TPointerLookup& PointerLook();

  TServices services_;
  std::unique_ptr<lookup::TLookup> ownLook_;
  lookup::TLookup* look_;
  app::TErrorHandler errors_;
  std::string startupStatement_;
  std::unique_ptr<app::TRemember> remember_;
  std::unique_ptr<app::TSelectionTool> selection_;
  // Made with the first look-up at the pointer or in a picture; a child of the window.
  app::TPointerLookup* pointer_ = nullptr;
  std::unique_ptr<app::THandedIn> handedIn_;
  // Declared before the windows that use them, so it goes after them.
  std::unique_ptr<shelf::TShelf> shelf_;
  std::unique_ptr<app::TRecordingPlayer> recordings_;
  std::unique_ptr<app::TShelfManagerForm> manager_;
  // After the shelf, which it follows.
  std::unique_ptr<app::TFullText> fullText_;
  std::unique_ptr<app::TShelfArticles> articles_;
  std::unique_ptr<app::TEntryPage> entryPage_;
  std::unique_ptr<app::TResultList> resultList_;
};
