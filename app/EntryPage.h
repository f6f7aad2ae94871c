#pragma once

// The entry chosen, in the main window: the entry frame's caption, the page with the user's
// articles after it, and the link under the window to the entry's page on the web.

class QString;

namespace lookup {
class TLookup;
struct TEntryShown;
}  // namespace lookup
namespace ui {
class TGroupBox;
class TLabel;
}  // namespace ui

namespace app {

class TShelfArticles;

// The text of the link to the entry's page on the web, which names the headword on show.
QString WordLinkText(const lookup::TLookup& look);

class TEntryPage {
 public:
  TEntryPage(ui::TGroupBox& frame, ui::TLabel& wordLink, const lookup::TLookup& look,
             TShelfArticles& articles);

  void Show(lookup::TEntryShown& entry);
  // The link names the headword on show.
  void ShowWordLink();

 private:
  ui::TGroupBox& frame_;
  ui::TLabel& wordLink_;
  const lookup::TLookup& look_;
  TShelfArticles& articles_;
};

}  // namespace app
