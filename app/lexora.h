#pragma once

// The main window: every control of the dictionary and the handlers wired to them. Each group
// of handlers has a file of its own in app/ and calls into search/, entry/ and store/, which
// never see the window.

#include <QIcon>
#include <QString>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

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
class TFullText;
class TFullTextList;
class TShelfManagerForm;
class TMemory;
class TPointerLookup;
class TRecordingPlayer;
class TWordbookForm;
struct TWordbookLinks;
}  // namespace app
namespace search {
struct TSearchStatement;
}  // namespace search
namespace shelf {
class TShelf;
struct TFound;
struct TLookUp;
struct TOffered;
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
class TPointerKey;
struct TPopupUserParts;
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
  // Result list (ResultList.cpp).
  void showxx(const search::TSearchStatement& statement, int mode);
  // A statement handed in as text runs as written (the start-up listing).
  void showxx(const std::string& statement, int mode);
  void showeno(int mode);
  void DBGridEh1CellClick();
  // Entry page (EntryPage.cpp).
  void shownr(const std::string& statement);
  void Label2Click();
  // Search (Search.cpp).
  void Edit1Change();
  void Edit1Click();
  void esoKeyPress(char& Key);
  void Button1Click();
  // Did you mean (Suggestions.cpp): typing that finds no row offers close headwords.
  void OfferSuggestions(const QStringList& words);
  void CloseSuggestions();
  // Pronunciation (Pronunciation.cpp), copy command (CopyCommand.cpp).
  void ToolButton1Click();
  void ToolButton2Click();
  // Start-up and labels (lexora.cpp), desktop shortcut (Shortcut.cpp).
  void FormCreate();
  void Label3Click();
  void Label4Click();
  void Label5Click();
  bool CreateShortcut(const std::string& target, const std::string& linkName,
                      const std::string& directory, int folder);
  // Selection popup (SelectionTool.cpp): the toggle, and the handler of a change of the
  // primary selection made by another program. The popup exists once it was first needed.
  void ToolButton6Click();
  void SelectionChanged(const QString& selection);
  // Asked for by a key (--lookup-selection): the selection of now in the popup, whether or
  // not the toggle is on.
  void LookUpSelection();
  // The word under the pointer (--lookup-at-pointer) and the words of a picture
  // (--lookup-in-picture), in the popup whether or not the toggle is on (PointerLookup.cpp).
  void LookUpAtPointer();
  void LookUpInPicture(const QByteArray& bytes);
  // The picture on the clipboard (--lookup-clipboard-picture), the same way.
  void LookUpClipboardPicture();
  // A picture of the screen the learner takes through the desktop (--lookup-screenshot).
  void LookUpScreenshot();
  // ShortcutAction chosen: on asks the desktop to bind the key (it may show a dialog of its own),
  // off lets it go. What the desktop answered is told in a message box.
  void ShortcutActionClick(bool on);
  app::TSelectionPopup* Popup() const { return popup_.get(); }
  // Every way in from outside (a second start, the session bus, the selection popup) looks up
  // through here: brings the window up and sets Edit1 as if the text were typed, read as a
  // reader means it (app/ReaderText.h; HandedIn.cpp).
  void LookUpHandedIn(const QString& handedIn);
  // Brings the window to the front: un-minimised, raised, activated.
  void BringToFront();

  // Back and forward, history and wordbook (Remember.cpp). JoinTrail puts the entry on show
  // into the trail and the history; every way of showing an entry on purpose calls it.
  void JoinTrail();
  void ToolButton3Click();
  void ToolButton4Click();
  void ToolButton5Click();
  void Label6Click();
  // Brings the back, forward and star buttons in line with the entry on show and the wordbook.
  void UpdateMemoryButtons();
  // Looks word (as the wordbook holds it) up and shows its entry, as a quick search would.
  void ShowWord(const QString& word);
  app::TMemory& Memory() { return *memory_; }
  // 全文 (FullText.cpp, Search.cpp).
  app::TFullText& FullText() { return *fullText_; }

  // The user's own dictionaries (ShelfArticles.cpp): their manager window, and their articles
  // after the entry on show.
  void Label7Click();
  shelf::TShelf& Shelf() { return *shelf_; }
  app::TShelfManagerForm* ShelfManager() const { return manager_.get(); }
  // The recordings of the user's dictionaries: the speak buttons' and the sound links'.
  app::TRecordingPlayer& RecordingPlayer() { return *recordings_; }
  // The frame of MDict articles once one was shown; null before.
  ui::TArticleView* ArticleView() const { return articleView_.get(); }
  // The strip of the dictionaries of the entry on show, over the page while the user's
  // dictionaries have articles for it: ours first, each with its number of articles; a click
  // scrolls the page to that dictionary.
  QWidget* DictStrip = nullptr;
  // Scrolls the page to the next or previous dictionary of the strip (Alt+Down, Alt+Up).
  void NextDictionary();
  void PreviousDictionary();
  // The section of the user's dictionaries for a page of the selection popup (GBK; empty when
  // none has the word), and the recording of its headword.
  app::TPopupUserParts PopupUserParts(const std::string& titleGbk, const std::string& entryGbk);
  // Draws what a look-up changed (the suggestions, the list, the entry) in that order, then
  // raises what ended it; mode as showxx's.
  void Draw(lookup::TLookedUp result, int mode = lookup::kSilent);
  // The same for articles found already.
  app::TPopupUserParts PopupPartsOf(const std::vector<shelf::TFound>& found,
                                    const std::string& titleGbk);
  app::TWordbookForm* Wordbook() const { return wordbook_.get(); }
  // What the wordbook window is handed of this window.
  app::TWordbookLinks WordbookLinks();
  // Starts again with every keystroke that shows an entry; the entry joins when it runs out.
  QTimer* TypingTimer() const { return typingTimer_; }

  const TServices& Services() const { return services_; }
  const app::TErrorHandler& Errors() const { return errors_; }
  // The statement FormCreate handed to showxx for the start-up listing; empty before that.
  const std::string& StartupStatement() const { return startupStatement_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildLayout();
  // A button of ToolBar1 at left (23 x 22, picture only), the bar widened to hold it.
  QToolButton* AddToolButton(const QIcon& icon, const QString& hint, int left);
  void WireHandlers();
  void SetUpMemory();
  // The wordbook's word for the entry on show: its headword, or the headword a form of it was
  // saved as; empty when neither is saved.
  QString SavedKey() const;
  void BuildSelectionTool();
  app::TSelectionPopup& MakePopup();
  void OfferShortcut();
  // asked: the user chose it now; otherwise it is the setting of an earlier run.
  void TakeUpShortcut(bool asked);
  void SetUpShelf();
  void SetUpFullText();
  void ShowEntry(lookup::TEntryShown& entry);
  // Writes page into the ring and shows it, with the articles of words in the user's
  // dictionaries after the entry (none when words is empty).
  void ShowPage(const std::string& page, const std::vector<std::string>& words);
  // The page with the articles looked up for its words; while they are still being read, a
  // note in their place until they arrive (ArticlesArrived).
  void ShowPage(const std::string& page, const std::vector<std::string>& words,
                shelf::TLookUp look);
  // Writes the page and its articles into the next file of the ring, or again into the file
  // on show (sameFile), and shows it.
  void WritePage(const std::string& page, std::vector<shelf::TFound> found, bool pending,
                 bool sameFile);
  // The articles of a pending look-up, of the window or of the popup, have been read.
  void ArticlesArrived(std::uint64_t sequence);
  // The list's rows: the user's headwords offered first (typing), then the rows found.
  void FillList(lookup::TListRows rows);
  void ShowWordLink();
  void ToggleFold(int id);
  void FollowWordLink(const QString& word);
  bool ArticleViewReady();
  void LayOutArticleView(bool shown);
  // One dictionary of the strip and where its part of the page starts.
  struct TJump {
    enum TWhere { Ours, InPage, InFrame } where = Ours;
    int id = 0;
  };
  void FillStrip(const std::vector<shelf::TFound>& inPage,
                 const std::vector<shelf::TFound>& inFrame);
  // The strip's names past its width, in a menu at its end.
  void OverflowStrip();
  int JumpTop(const TJump& jump);
  void JumpTo(std::size_t index);
  // The recording of the entry on show among its articles found; the speak buttons' hint.
  void ChooseRecording(const std::vector<shelf::TFound>& found);
  // A sound link of an article: its recording plays, or the status says why not.
  void PlaySoundLink(int source, const QString& name);
  void ShowSoundFailure(const QString& why);

  TServices services_;
  std::unique_ptr<lookup::TLookup> ownLook_;
  lookup::TLookup* look_;
  app::TErrorHandler errors_;
  std::string startupStatement_;
  std::unique_ptr<app::TMemory> memory_;
  std::unique_ptr<app::TWordbookForm> wordbook_;
  QTimer* typingTimer_ = nullptr;
  QTimer* recordTimer_ = nullptr;  // writes the look-ups joined since it started
  std::string lemmaWord_, lemma_;  // the last form saved as its headword (GBK)
  std::unique_ptr<app::TSelectionPopup> popup_;
  // Made with the first look-up at the pointer or in a picture; a child of the window.
  app::TPointerLookup* pointer_ = nullptr;
  app::TPointerLookup& PointerLook();
  // The item of the key of our own for it (X11); a child of the window.
  app::TPointerKey* pointerKey_ = nullptr;
  // The text handed in while the window is being brought up; the newest is looked up.
  std::optional<QString> handedIn_;
  // Declared before the windows that use them, so it goes after them.
  std::unique_ptr<shelf::TShelf> shelf_;
  std::unique_ptr<app::TRecordingPlayer> recordings_;
  std::unique_ptr<app::TShelfManagerForm> manager_;
  // After the shelf, which it follows.
  std::unique_ptr<app::TFullText> fullText_;
  std::unique_ptr<ui::TArticleView> articleView_;
  bool articleViewFailed_ = false;
  std::set<int> folded_;  // dictionaries whose articles are folded away, by id
  std::string lastPage_;  // the last page shown with articles, without them (for folding)
  std::vector<std::string> lastWords_;
  std::uint64_t pendingRead_ = 0;  // the look-up whose articles the page on show waits for
  std::vector<TJump> jumps_;       // the strip's, in its order
  // The frame's bars as it last told them: (source, y).
  std::vector<std::pair<int, int>> frameBars_;
  bool frameMeasured_ = false;
};
