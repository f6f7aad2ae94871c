#pragma once

// The entry view: a read-only HTML view of the entry pages the program writes, configured the
// way the dictionary needs it (Ctrl+N swallowed, no scripts, the view's own context menu and
// drop handling). Every such view follows the desktop's colour scheme by itself: in the dark
// scheme a page's style sheet NAME.css is read from NAME-dark.css beside it where there is one.
// A view given a zoom follows that too.

#include <sys/types.h>

#include <QByteArray>
#include <QFont>
#include <QHash>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QTextBrowser>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <optional>
#include <string>

#include "ui/ViewKeys.h"

namespace ui {

class IClipboard;
class TPageZoom;

// Print settings stored with the view. The program never prints through the view, so they are
// kept but never applied.
struct TPrintOptions {
  enum TOrientation { poPortrait, poLandscape };
  bool Enabled = false;
  std::string Header;  // GBK
  std::string Footer = "&u&b&d";
  double Margins[4] = {19.05, 19.05, 19.05, 19.05};  // left, top, right, bottom
  TOrientation Orientation = poPortrait;
  std::string HTMLHeader = "<HTML></HTML>";
};

class TEmbeddedWB : public QTextBrowser {
  Q_OBJECT
 public:
  explicit TEmbeddedWB(QWidget* parent = nullptr);

  // Shows the page file at fullPathGbk (GBK bytes): decoded by the charset the page declares,
  // its linked style sheets resolved beside it. Raises EPlatformError when the file cannot be
  // read; the page shown before stays.
  void Navigate(const std::string& fullPathGbk);
  // The same for a path in the file system's own terms, which may hold characters GBK lacks.
  void Navigate(const QString& fullPath);
  // The same for a page file whose bytes the caller has just written: they are not read back.
  void Navigate(const QString& fullPath, const QByteArray& bytes);

  // The font of page text that its style sheet leaves unstyled, kept apart from the view's own
  // font. A base font given here costs nothing per element, where one in the style sheet's body
  // rule is applied again by Qt's HTML import to every element of every page.
  void SetPageFont(const QFont& font);

  // Shows its pages at zoom's size from now on, and changes it with Ctrl+wheel and the zoom
  // keys (TPageZoom::ActionOf). Null: the pages' own size, the keys left to the view.
  void FollowZoom(TPageZoom* zoom);
  // The zoom the page on show is drawn at, in percent.
  int ZoomPercent() const;

  // A long page is shown first as the part of it that fills the view, and whole once the
  // reader pauses (a quarter of a second without a new page) or reaches into the view:
  // pointer over it, wheel, click, key, scroll bar, resize, select-all or copy. The part is
  // the whole page's first blocks as they are in the whole. True while only that part is in.
  bool Partial() const { return partial_; }
  // Puts the rest of a page shown in part in now, keeping the reader's place and selection.
  void CompletePage();

  // A widget shown under the page and scrolled with it, at the view's width and the height
  // given: the page and the widget read as one, under the view's one scroll bar. It becomes a
  // child of the viewport. Null: none.
  void SetTrailer(QWidget* trailer);
  void SetTrailerHeight(int height);
  // Where the trailer starts, in the scroll bar's terms (the page's height, laid out whole).
  int TrailerTop();
  // Scrolls so that y (the scroll bar's terms) is at the top, the whole page laid out first.
  void ScrollTo(int y);
  // Where the first link to href starts (the scroll bar's terms), the whole page laid out
  // first; -1 when the page has none.
  int LinkTop(const QString& href);

  // Shows a line of plain text in place of a page; a new scheme or zoom keeps it.
  void ShowText(const QString& text);
  // True while a page is on show.
  bool HasPage() const { return hasPage_; }

  // The two editing commands of the copy button. Both raise EPlatformError while the view
  // holds no page. The selection stays highlighted after the copy.
  void ExecSelectAll();
  void ExecCopy(IClipboard& clipboard);

  // Characters whose Ctrl shortcut the view swallows (GBK; compared with the low byte of the
  // key's virtual-key code).
  std::string DisableCtrlShortcuts = "N";
  // Answers the page's requests of scheme "userres" (images of the user's dictionaries);
  // null or nothing: the picture is missing.
  std::function<std::optional<QByteArray>(const QUrl&)> Resources;
  TPrintOptions PrintOptions;

 signals:
  // A link to another headword was clicked: the entries write it as "#" + the headword.
  void WordLinkClicked(const QString& word);

 protected:
  bool event(QEvent* event) override;
  void changeEvent(QEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool viewportEvent(QEvent* event) override;
  QVariant loadResource(int type, const QUrl& name) override;

 private:
  void RequirePage() const;
  // whole: all of it now, else perhaps its first screenful first.
  void Show(const QString& html, bool whole = false);
  void EndPartial();
  // About how many lines and characters of text the view shows at once, with room to spare.
  int FirstScreenLines() const;
  qsizetype FirstScreenChars() const;
  // True when html with its base and style sheets as they read now is the document on show.
  bool Shows(const QString& html, const QUrl& base);
  // A linked style sheet as this view reads it: the dark scheme's twin, scaled to the zoom.
  QVariant LoadStyleSheet(const QUrl& name);
  // The bytes of the sheet file name, as QTextBrowser reads them.
  QVariant SheetBytes(const QUrl& name);
  // Lays the page on show out again, for a new scheme or zoom, where the reader was.
  void Restyle();
  void ApplyPageFont();
  // Lets the blocks of the first screenful of a page keep their glyphs for the first paint.
  void KeepFirstGlyphs(int from);

  // Keeps the scroll bar's range over the trailer too and the trailer under the page.
  void FitTrailer();

  QPointer<QWidget> trailer_;
  int trailerHeight_ = 0;
  bool fitting_ = false;
  bool hasPage_ = false;
  bool partial_ = false;
  QTimer completion_;
  QString pageHtml_;
  QPointer<TPageZoom> zoom_;
  int wheelAngle_ = 0;  // eighths of a degree turned with Ctrl held, not yet a whole step
  std::optional<QFont> pageFont_;
  QByteArray pageEncoding_;
  // The style sheets the page on show was laid out with, as they read then; and whether it
  // asked for any other resource (a picture may read differently now).
  QList<QPair<QUrl, QVariant>> pageSheets_;
  // The sheet files read, with what their file was like then.
  struct TSheetFile {
    bool read = false;
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    time_t seconds = 0;
    long nanoseconds = 0;
    QVariant bytes;
  };
  QHash<QUrl, TSheetFile> sheetFiles_;
  bool pageOtherResources_ = false;
  const QString* loadingHtml_ = nullptr;  // the page being read, while it is
  TSideKeys sideKeys_;
};

}  // namespace ui
