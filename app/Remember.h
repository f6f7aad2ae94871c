#pragma once

// Back and forward through the entries of this run, the look-up history and the wordbook: the
// back, forward and star buttons of the tool bar, the wordbook link and the wordbook window.
// An entry on show joins the trail and the history when it is shown on purpose, or once the
// typing that showed it pauses.

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <string>

#include "lookup/Lookup.h"

class QPushButton;
class QTimer;
class QToolBar;
class QToolButton;
class QWidget;
struct TServices;

namespace shelf {
class TShelf;
}
namespace ui {
class TDBGridEh;
class TEdit;
class TEmbeddedWB;
class TLabel;
class TPageZoom;
}  // namespace ui

namespace app {

class TErrorHandler;
class TMemory;
class TWordbookForm;
struct TWordbookLinks;

class TRemember : public QObject {
  Q_OBJECT
 public:
  struct TWidgets {
    QWidget& window;      // holds the wordbook link
    QToolBar& toolBar;    // back, forward and star go on it
    ui::TLabel& about;    // the wordbook link stands left of it, in its look
    ui::TLabel& word;     // says for a while which headword a form was saved as
    ui::TPageZoom& zoom;  // the wordbook's lists follow it
    // Where an entry is shown on purpose (joined at once) or by typing (joined at a pause).
    ui::TEdit& box;
    ui::TDBGridEh& grid;
    QPushButton& find;
    ui::TEmbeddedWB& view;
  };
  // Draws a look-up in the window; mode as lookup's fill modes.
  using TDraw = std::function<void(lookup::TLookedUp result, int mode)>;

  TRemember(TWidgets widgets, const TServices& services, const TErrorHandler& errors,
            lookup::TLookup& look, TDraw draw);
  ~TRemember() override;

  QToolButton* BackButton() const { return back_; }
  QToolButton* ForwardButton() const { return forward_; }
  QToolButton* StarButton() const { return star_; }
  ui::TLabel* WordbookLink() const { return wordbookLink_; }
  TMemory& Memory() { return *memory_; }
  TWordbookForm* Wordbook() const { return wordbook_.get(); }
  QTimer* TypingTimer() const { return typingTimer_; }
  // The user's dictionaries a wordbook export reads; null: none.
  void UseShelf(const shelf::TShelf* shelf) { shelf_ = shelf; }

  // Puts the entry on show into the trail and the history.
  void JoinTrail();
  void Back();
  void Forward();
  // The star: the entry on show into the wordbook, or out of it.
  void Star();
  void OpenWordbook();
  // Brings the back, forward and star buttons in line with the entry on show and the wordbook.
  void UpdateButtons();
  // Looks word (as the wordbook holds it) up and shows its entry, as a quick search would.
  void ShowWord(const QString& word);
  // What the wordbook window is handed.
  TWordbookLinks WordbookLinks();

 private:
  // The wordbook's word for the entry on show: its headword, or the headword a form of it was
  // saved as; empty when neither is saved.
  QString SavedKey() const;
  void ShowEntry(const std::string& id);

  TWidgets widgets_;
  const TServices& services_;
  const TErrorHandler& errors_;
  lookup::TLookup& look_;
  TDraw draw_;
  const shelf::TShelf* shelf_ = nullptr;
  std::unique_ptr<TMemory> memory_;
  std::unique_ptr<TWordbookForm> wordbook_;
  QToolButton* back_ = nullptr;
  QToolButton* forward_ = nullptr;
  QToolButton* star_ = nullptr;
  ui::TLabel* wordbookLink_ = nullptr;
  QTimer* typingTimer_ = nullptr;
  QTimer* recordTimer_ = nullptr;  // writes the look-ups joined since it started
  std::string lemmaWord_, lemma_;  // the last form saved as its headword (GBK)
};

}  // namespace app
