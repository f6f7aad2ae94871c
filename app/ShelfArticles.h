#pragma once

// The user's own dictionaries under the entry on show: their articles after our page, the strip
// of their names over it, the frame that shows MDict articles in a browser engine and the status
// line of their recordings. It draws into the widgets it is handed and knows no window.

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "shelf/Shelf.h"
#include "ui/ArticleView.h"

class QLabel;
class QToolButton;
class QWidget;
struct TServices;

namespace lookup {
class TLookup;
}
namespace ui {
class ISpeechVoice;
class TEmbeddedWB;
class TGroupBox;
class TPageZoom;
}  // namespace ui

namespace app {

class TErrorHandler;
class TRecordingPlayer;
struct TPopupUserParts;

class TShelfArticles : public QObject {
  Q_OBJECT
 public:
  // What it draws in and with: the entry frame, its view, the speak button (whose hint names
  // the recording), the zoom the article frame follows and the voice a recording silences.
  struct TWidgets {
    ui::TGroupBox& frame;
    ui::TEmbeddedWB& view;
    QToolButton& speak;
    ui::TPageZoom& zoom;
    ui::ISpeechVoice* voice = nullptr;
  };
  // A word link of the article frame: looked up as if typed, and joined at once.
  using TFollowWord = std::function<void(const QString& word)>;
  // Articles arrived for a look-up that is not the window's (the popup's).
  using TOthersArrived = std::function<void(std::uint64_t sequence)>;

  TShelfArticles(TWidgets widgets, const TServices& services, const TErrorHandler& errors,
                 lookup::TLookup& look, shelf::TShelf& shelf, TRecordingPlayer& recordings,
                 TFollowWord followWord, TOthersArrived othersArrived);
  ~TShelfArticles() override;

  QWidget* Strip() const { return strip_; }
  QLabel* SoundStatus() const { return soundStatus_; }
  ui::TArticleView* ArticleView() const { return articleView_.get(); }

  // Writes page into the ring and shows it, with the articles of words in the user's
  // dictionaries after it (none when words is empty).
  void ShowPage(const std::string& page, const std::vector<std::string>& words);
  // The page with the articles looked up for its words; while they are still being read, a
  // note in their place until they arrive.
  void ShowPage(const std::string& page, const std::vector<std::string>& words,
                shelf::TLookUp look);
  // Scrolls the page to the next or previous dictionary of the strip.
  void NextDictionary();
  void PreviousDictionary();
  // The bar of a dictionary clicked: its articles fold away or back.
  void ToggleFold(int id);
  // A sound link of an article: its recording plays, or the status says why not.
  void PlaySoundLink(int source, const QString& name);

  // The section of the user's dictionaries for a page of the selection popup (GBK; empty when
  // none has the word), and the recording of its headword.
  TPopupUserParts PopupUserParts(const std::string& titleGbk, const std::string& entryGbk);
  // The same for articles found already.
  TPopupUserParts PopupPartsOf(const std::vector<shelf::TFound>& found,
                               const std::string& titleGbk);

 private:
  // One dictionary of the strip and where its part of the page starts.
  struct TJump {
    enum TWhere { Ours, InPage, InFrame } where = Ours;
    int id = 0;
  };
  void ArticlesArrived(std::uint64_t sequence);
  // Writes the page and its articles into the next file of the ring, or again into the file
  // on show (sameFile), and shows it.
  void WritePage(const std::string& page, std::vector<shelf::TFound> found, bool pending,
                 bool sameFile);
  bool ArticleViewReady();
  void LayOutArticleView(bool shown);
  void FillStrip(const std::vector<shelf::TFound>& inPage,
                 const std::vector<shelf::TFound>& inFrame);
  // The strip's names past its width, in a menu at its end.
  void OverflowStrip();
  int JumpTop(const TJump& jump);
  void JumpTo(std::size_t index);
  // The recording of the entry on show among its articles found; the speak button's hint.
  void ChooseRecording(const std::vector<shelf::TFound>& found);
  void ShowSoundFailure(const QString& why);

  TWidgets widgets_;
  const TServices& services_;
  const TErrorHandler& errors_;
  lookup::TLookup& look_;
  shelf::TShelf& shelf_;
  TRecordingPlayer& recordings_;
  TFollowWord followWord_;
  TOthersArrived othersArrived_;
  QWidget* strip_ = nullptr;
  QLabel* soundStatus_ = nullptr;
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

}  // namespace app
