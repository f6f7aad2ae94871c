#pragma once

// The selection popup (划词翻译): a small frameless window near the mouse pointer showing the
// entry of a text selected in another program, as the search box would show it. It never takes
// the focus from the program the user reads in, and never shows an error box: what goes wrong
// is said in the popup itself.

#include <QFrame>
#include <QIcon>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "app/ErrorHandler.h"
#include "app/SelectionFilter.h"
#include "desktop/SelectionWatch.h"
#include "shelf/RecordingChoice.h"

class QLabel;
class QPushButton;
class QToolButton;
struct TServices;
namespace lookup {
class TLookup;
}  // namespace lookup

namespace ui {
class TEmbeddedWB;
}

namespace app {

// What the user's dictionaries hold for an entry of the popup.
struct TPopupUserParts {
  std::string section;                         // their articles, a section of the page (GBK)
  std::optional<shelf::TRecording> recording;  // what the speak button plays
  // Not 0: the articles are still being read under this look-up; section holds their place
  // until ArrivedUserParts gives them.
  std::uint64_t pending = 0;
};

class TSelectionPopup : public QFrame {
  Q_OBJECT
 public:
  // showInMain looks a text up in the main window and raises it.
  // Errors of its buttons go to errors; those of a look-up are shown in the popup.
  TSelectionPopup(const TServices& services, const TErrorHandler& errors,
                  const lookup::TLookup& look, std::function<void(const QString&)> showInMain);
  ~TSelectionPopup() override;

  // The handler of a change of the primary selection: looks the selection up and shows the
  // popup near the pointer, when it reads like something to look up.
  void SelectionChanged(const QString& selection);
  // The selection a key asked for: looked up as a changed one is, but even when it is the
  // same again; with nothing to look up the popup says so.
  void SelectionAsked(const QString& selection);
  // Looks text up and shows the popup near point (global coordinates).
  void ShowFor(const QString& text, const QPoint& near);
  // The selection a key asked for where only a focused window is handed it (watch.WantsFocus()):
  // the popup comes up first, saying it reads, asks for the focus (with the XDG activation
  // token in the environment, if any) and shows what the compositor then hands over as
  // SelectionAsked does; what has not come within AwaitTimer() counts as nothing selected.
  void AwaitSelection(ui::TSelectionWatch& watch);
  bool Awaiting() const { return awaited_ != nullptr; }
  QTimer* AwaitTimer() { return &await_; }
  // What that time running out does: what a window of ours reads by then, with the focus,
  // else nothing.
  void AwaitOver();

  // The word the learner points at (--lookup-at-pointer): looked up as a selection asked for
  // is, the popup below its line (screen coordinates), never over it.
  void ShowWordAt(const QString& word, const QRect& line);
  // A sentence in the popup below line: reading, nothing there, what failed.
  void SayAt(const QString& sentence, const QRect& line);
  // The words of a picture in reading order as links over the page (WordsLabel); first is
  // looked up.
  void ShowPictureWords(const QStringList& words, int first, const QRect& near);

  // The text looked up for what is on show (a sentence start lowered when only that was
  // found); TextLabel shows it.
  const QString& Text() const { return text_; }

  // What the user's dictionaries hold for an entry (its title and text, GBK; the text empty for
  // a word we have no entry of), found once for both: their articles as a section of the page
  // (empty: none), and the recording the speak button plays instead of the voice (none: the
  // voice speaks). Null: nothing.
  std::function<TPopupUserParts(const std::string& titleGbk, const std::string& entryGbk)>
      UserParts;
  // The parts of a pending look-up once its articles are read (titleGbk as UserParts had it);
  // throws what failed in the reading.
  std::function<TPopupUserParts(std::uint64_t pending, const std::string& titleGbk)>
      ArrivedUserParts;
  // The articles of look-up pending have been read: the page on show takes them, when it is
  // still the one that waits for them.
  void UserPartsArrived(std::uint64_t pending);
  // Plays a recording of a user's dictionary (its id, the name its article writes); false
  // when it could not be started. Why it could not be played goes to ShowSoundFailure.
  std::function<bool(int source, const QString& name)> PlaySound;
  // Tells, where the looked-up text stands, why a recording could not be played; the next
  // look-up puts the text back.
  void ShowSoundFailure(const QString& why);

  // Where no click in another program can be seen (a native Wayland window), the popup goes as
  // a desktop notification does: by itself unless the pointer comes over it in time, and when
  // the focus it had goes elsewhere. Set from the window system; tests set it.
  bool NoClicksOutside = false;
  // The time it stays unless the pointer comes over it, there.
  QTimer* UnattendedTimer() { return &unattended_; }
  // What that time running out does: the popup goes.
  void Unattended();

  ui::TEmbeddedWB* View = nullptr;
  QToolButton* SpeakButton = nullptr;
  QLabel* TextLabel = nullptr;
  QPushButton* MainButton = nullptr;  // "在主窗口中查看"
  QLabel* WordsLabel = nullptr;       // a picture's words

 protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Show(const QString& text);
  void ShowLookedUp(const QString& text);
  void SetLabel(const QString& line);
  void Place(const QPoint& near);
  void Present(const QPoint& near);
  void PresentBelow(const QRect& line);
  void ShowWordsLabel(int current);
  void Say(const QString& line);
  // Writes the popup's page file and shows it, with the recording the speak button plays.
  void ShowPage(const std::string& page, std::optional<shelf::TRecording> recording);
  void Speak();
  void WatchClicksOutside();
  void EndAwait();

  const TServices& services_;
  const TErrorHandler& errors_;
  const lookup::TLookup& look_;
  std::function<void(const QString&)> showInMain_;
  TSelectionFilter filter_;
  QString text_;
  std::string title_;                           // GBK; empty while nothing is found
  std::optional<shelf::TRecording> recording_;  // of title_
  std::string pagePath_;
  // While the page on show waits for the user's dictionaries: their look-up, the page without
  // them, and whether it has an entry of ours.
  std::uint64_t pending_ = 0;
  std::string pageWithout_;
  bool entryFound_ = false;
  bool entered_ = false;
  bool voiceChosen_ = false;
  // Clicks in other programs reach it only as the pointer's button state, looked at in turn.
  QTimer clicks_;
  bool buttonWasDown_ = false;
  QTimer unattended_;
  bool hadFocus_ = false;  // since it was last shown
  // The look-up of the selection waiting for the focus: its watch, and its answer.
  QPointer<ui::TSelectionWatch> awaited_;
  QMetaObject::Connection awaitedChange_;
  QTimer await_;
  bool placed_ = false;  // moved by PresentBelow: Present leaves it there
  QStringList pictureWords_;
};

}  // namespace app
