#include "app/EntryPage.h"

#include <QPalette>

#include "app/ShelfArticles.h"
#include "lookup/Lookup.h"
#include "ui/Appearance.h"
#include "ui/Controls.h"

namespace app {

TEntryPage::TEntryPage(ui::TGroupBox& frame, ui::TLabel& wordLink, const lookup::TLookup& look,
                       TShelfArticles& articles)
    : frame_(frame), wordLink_(wordLink), look_(look), articles_(articles) {}

void TEntryPage::Show(lookup::TEntryShown& entry) {
  // A lone "&" in a group box title marks a shortcut and is not drawn; "&&" draws one.
  QString caption = QStringLiteral("单词: ") + entry.title;
  frame_.SetCaption(caption.replace(QLatin1Char('&'), QLatin1String("&&")));
  if (!entry.page) return;
  articles_.ShowPage(*entry.page, entry.userWords, std::move(entry.articles));
  ShowWordLink();
}

QString WordLinkText(const lookup::TLookup& look) {
  return QStringLiteral("联网查看单词:") + look.Word();
}

void TEntryPage::ShowWordLink() {
  wordLink_.setVisible(true);
  static const QColor kNavy(0, 0, 128);
  static const QColor kRed(255, 0, 0);
  QPalette palette = wordLink_.palette();
  // In the dark scheme the label shows navy's twin.
  const bool navy = ui::LightTwin(palette.color(QPalette::WindowText)) == kNavy;
  palette.setColor(QPalette::WindowText, navy ? kRed : kNavy);
  wordLink_.setPalette(palette);
  // A headword is text even where it looks like markup.
  wordLink_.setTextFormat(Qt::PlainText);
  wordLink_.setText(WordLinkText(look_));
  wordLink_.adjustSize();
}

}  // namespace app
