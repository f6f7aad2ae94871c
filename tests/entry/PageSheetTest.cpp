// The style sheet Qt is given for a page styles it exactly as the whole sheet does.

#include <gtest/gtest.h>

#include <QTextDocument>
#include <QUrl>

#include "ui/PageSheet.h"

namespace {

// The document Qt makes of html with sheet linked as a.css.
QString Styled(const QString& html, const QString& sheet) {
  // Styled renders html through a QTextDocument whose resource table maps a.css to the given
  // sheet, so the link element in the head resolves to that text without touching any file.
  QTextDocument doc;
  // The sheet is registered before setHtml, so the link finds it when the page is parsed.
  doc.addResource(QTextDocument::StyleSheetResource, QUrl(QStringLiteral("a.css")), sheet);
  doc.setHtml(QStringLiteral("<html><head><link href=\"a.css\" rel=\"stylesheet\" "
                             "type=\"text/css\" /></head><body>") +
              html + QStringLiteral("</body></html>"));
  // toHtml writes each block's and fragment's resolved format as inline style, so two results
  // compare equal exactly when Qt styled the page the same way.
  return doc.toHtml();
}

// kSheet mixes plain rules with a comment, a comma list, a bare class selector, a quoted font
// family and a rule for div.unused, a class no test page names.
const QString kSheet = QStringLiteral(
    "/* entry pages */\n"
    "body { color: #222222; }\n"
    "div.sense { margin-left: 8px; color: #111111; }\n"
    "div.ex { color: #666666; font-style: italic; }\n"
    "span.zh, span.pw { color: #b03a2e; }\n"
    ".tag { font-weight: bold; }\n"
    "span.lbl { font-family: \"DejaVu Sans\", sans-serif; font-size: 9pt; }\n"
    "div.unused { color: #00ff00; }\n");

// Each case renders the page twice, once with SheetForPage's output and once with the whole sheet,
// and expects the same result. The cases cover class spellings, a page's own style element,
// nesting, descendant and id selectors, and an at-rule.
TEST(PageSheet, StylesEveryPageAsTheWholeSheet) {
  const struct {
    const char* name;
    QString html;
    QString sheet;
  } cases[] = {
      {"classes of the sheet and others",
       QStringLiteral(
           "<div class=\"sense\">1. <span class=\"zh\">得到</span></div>"
           "<div class=\"ex\">an <span class=\"tag\">x</span></div><p class=\"other\">p</p>"),
       kSheet},
      {"several classes in one attribute",
       QStringLiteral("<div class=\"sense ex\">both</div><span class=\"zh pw\">two</span>"),
       kSheet},
      {"single quotes, no quotes, upper case",
       QStringLiteral("<div class='ex'>a</div><div class=sense>b</div><DIV CLASS=\"ex\">c</DIV>"),
       kSheet},
      {"an entity in a class", QStringLiteral("<div class=\"s&#101;nse\">e</div>"), kSheet},
      {"a class named only in text", QStringLiteral("<p>unused tag</p>"), kSheet},
      {"a style element of the page",
       QStringLiteral("<style>.ex { color: #0000ff; }</style><div class=\"ex\">s</div>"), kSheet},
      {"nested and inheriting",
       QStringLiteral("<div class=\"sense\"><div class=\"ex\"><b>deep <i>er</i></b> "
                      "<a href=\"#w\">w</a></div></div>"),
       kSheet},
      {"a sheet with selectors not of the simple kind",
       QStringLiteral("<div class=\"ex\"><span class=\"zh\">a</span></div><p id=\"i\">b</p>"),
       kSheet + QStringLiteral("div.ex span { color: #123456; }\np#i, .zh { color: #654321; }\n")},
      {"a sheet with an at-rule", QStringLiteral("<div class=\"ex\">m</div>"),
       QStringLiteral("@media screen { div.ex { color: #0000ff; } }\n") + kSheet},
  };
  // The case name is streamed into the failure message, so a failing row names itself.
  for (const auto& c : cases) {
    EXPECT_EQ(Styled(c.html, ui::SheetForPage(c.sheet, c.html)), Styled(c.html, c.sheet)) << c.name;
  }
}

TEST(PageSheet, LeavesOutRulesOfClassesThePageNeverNames) {
  const QString html = QStringLiteral("<div class=\"ex\">an example</div>");
  // The page names only class ex, so the rules for sense and unused are dropped, body is kept, and
  // div.ex comes back as the attribute selector div[class="ex"].
  const QString sheet = ui::SheetForPage(kSheet, html);
  EXPECT_FALSE(sheet.contains(QStringLiteral("unused")));
  EXPECT_FALSE(sheet.contains(QStringLiteral("sense")));
  EXPECT_TRUE(sheet.contains(QStringLiteral("div[class=\"ex\"]")));
  EXPECT_TRUE(sheet.contains(QStringLiteral("body")));
  // Where a class attribute holds two words, classes stay classes.
  const QString two = QStringLiteral("<div class=\"ex sense\">x</div>");
  // An exact attribute match would miss a two-word attribute, so here the selector has to stay in
  // its div.ex form.
  EXPECT_TRUE(ui::SheetForPage(kSheet, two).contains(QStringLiteral("div.ex")));
  // A page it cannot read for sure gets the sheet as it is.
  const QString entity = QStringLiteral("<div class=\"&#101;x\">x</div>");
  // The entity makes the class text uncertain, so the output must equal kSheet character for
  // character.
  EXPECT_EQ(ui::SheetForPage(kSheet, entity), kSheet);
}

}  // namespace
