#include "ui/PageSheet.h"

#include <QRegularExpression>
#include <QStringList>
#include <optional>

namespace ui {

namespace {

struct TPageClasses {
  bool known = false;      // every class attribute could be read
  bool wholeWords = true;  // no class attribute holds a space
  QString values;          // all of them, each followed by a space
};

// What the page's class attributes allow. Anything that looks like one counts, text included:
// mistaking text for an attribute only makes the answer more careful.
TPageClasses ReadClasses(const QString& html) {
  static const QRegularExpression kStyleElement(QStringLiteral("<style"),
                                                QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression kLink(QStringLiteral("<link"),
                                        QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression kClass(
      QStringLiteral("class\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s>]*))"),
      QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
  TPageClasses page;
  // Rules of another sheet are ordered together with this one's.
  if (html.contains(kStyleElement)) return page;
  auto links = kLink.globalMatch(html);
  if (links.hasNext()) links.next();
  if (links.hasNext()) return page;
  for (auto it = kClass.globalMatch(html); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    const QString value = m.captured(1) + m.captured(2) + m.captured(3);
    // Entities and escaped quotes are read by Qt's parser in ways not followed here.
    if (value.contains(QLatin1Char('&')) || value.contains(QLatin1Char('\\'))) return page;
    if (value.contains(QLatin1Char(' '))) page.wholeWords = false;
    page.values += value + QLatin1Char(' ');
  }
  page.known = true;
  return page;
}

struct TRule {
  QString selectors;
  QString body;  // from "{" to "}" inclusive
};

// The sheet as comments/space and rules in order; none for a sheet with at-rules, escapes or
// anything else not read here.
struct TItem {
  QString text;  // comment or space, kept as it is
  std::optional<TRule> rule;
};

std::optional<QList<TItem>> ReadSheet(const QString& sheet) {
  QList<TItem> items;
  qsizetype i = 0;
  const qsizetype n = sheet.size();
  while (i < n) {
    const QChar c = sheet[i];
    if (c.isSpace()) {
      items.append({QString(c), std::nullopt});
      ++i;
    } else if (sheet.mid(i, 2) == QLatin1String("/*")) {
      const qsizetype end = sheet.indexOf(QLatin1String("*/"), i + 2);
      if (end < 0) return std::nullopt;
      items.append({sheet.mid(i, end + 2 - i), std::nullopt});
      i = end + 2;
    } else {
      const qsizetype open = sheet.indexOf(QLatin1Char('{'), i);
      if (open < 0) return std::nullopt;
      const QString selectors = sheet.mid(i, open - i);
      for (const QChar s : selectors) {
        if (s == QLatin1Char('@') || s == QLatin1Char('}') || s == QLatin1Char(';') ||
            s == QLatin1Char('"') || s == QLatin1Char('\'') || s == QLatin1Char('\\') ||
            s == QLatin1Char('/')) {
          return std::nullopt;
        }
      }
      qsizetype j = open + 1;
      QChar quote;
      for (; j < n; ++j) {
        const QChar b = sheet[j];
        if (b == QLatin1Char('\\')) return std::nullopt;
        if (!quote.isNull()) {
          if (b == quote) quote = QChar();
        } else if (b == QLatin1Char('"') || b == QLatin1Char('\'')) {
          quote = b;
        } else if (b == QLatin1Char('{')) {
          return std::nullopt;
        } else if (b == QLatin1Char('}')) {
          break;
        }
      }
      if (j >= n) return std::nullopt;
      items.append({QString(), TRule{selectors, sheet.mid(open, j + 1 - open)}});
      i = j + 1;
    }
  }
  return items;
}

}  // namespace

QString SheetForPage(const QString& sheet, const QString& html) {
  const TPageClasses page = ReadClasses(html);
  if (!page.known) return sheet;
  const std::optional<QList<TItem>> items = ReadSheet(sheet);
  if (!items) return sheet;
  static const QRegularExpression kSimple(
      QStringLiteral("^([A-Za-z][A-Za-z0-9]*)?\\.(-?[A-Za-z_][A-Za-z0-9_-]*)$"));
  QString out;
  out.reserve(sheet.size());
  for (const TItem& item : *items) {
    if (!item.rule) {
      out += item.text;
      continue;
    }
    QStringList selectors = item.rule->selectors.split(QLatin1Char(','));
    bool allSimple = true;
    bool anyNamed = false;
    for (QString& s : selectors) {
      const QRegularExpressionMatch m = kSimple.match(s.trimmed());
      if (!m.hasMatch()) {
        allSimple = false;
        continue;
      }
      // A class no class attribute of the page spells cannot be matched.
      if (page.values.contains(m.captured(2))) anyNamed = true;
      if (page.wholeWords) {
        s = m.captured(1) + QStringLiteral("[class=\"") + m.captured(2) + QStringLiteral("\"]");
      }
    }
    if (allSimple && !anyNamed) continue;
    out += selectors.join(QLatin1Char(',')) + item.rule->body;
  }
  return out;
}

}  // namespace ui
