#pragma once

// A page's linked style sheet as Qt's rich text is given it. Qt matches every element and
// each of its ancestors against every rule of the element's kind; most of an entry page's
// time goes there. The sheet given is one that styles the page exactly as the whole sheet
// does, with fewer and cheaper rules.

#include <QString>

namespace ui {

// sheet for the page html: rules of the form "tag.class" or ".class" whose class no class
// attribute of the page names are left out, and where none holds a space the rest
// compare the attribute whole ([class="x"]) instead of as a list of words. Any page or sheet
// this cannot tell about for sure (style elements, several links, entities or escapes in class
// attributes, at-rules, escapes in the sheet) gets sheet unchanged.
QString SheetForPage(const QString& sheet, const QString& html);

}  // namespace ui
