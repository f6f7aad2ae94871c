/*
 * Turns an entry's stored markup into a flash card and writes cards out for import. CardOf walks
 * the entry's div blocks, whose C attribute names their kind, and fills the card through Plain,
 * which strips tags, resolves character references and folds blanks. The exporters escape each
 * field for their format: HTML escaping, then TabField, for Anki's tab-separated text, and
 * ArticleText and CsvField for the CSV.
 */
#include "entry/Card.h"

#include <QRegularExpression>
#include <QSet>
#include <algorithm>

namespace entry {

namespace {

// Only these tag names reach a card; any other tag span is dropped.
const QSet<QString>& ExamTags() {
  static const QSet<QString> tags = {QStringLiteral("中考"), QStringLiteral("高考"),
                                     QStringLiteral("四级"), QStringLiteral("六级"),
                                     QStringLiteral("考研"), QStringLiteral("雅思"),
                                     QStringLiteral("托福"), QStringLiteral("GRE")};
  return tags;
}

QString Unescape(QString text) {
  // Group 1 is an optional x that selects hexadecimal. A reference whose number is zero or above
  // 0x10FFFF is dropped along with its text. Example: &#65; reads 65 in base 10, and &#x41; reads
  // the same value in base 16.
  static const QRegularExpression numeric(QStringLiteral("&#(x?)([0-9a-fA-F]+);"));
  QString out;
  qsizetype from = 0;
  for (auto it = numeric.globalMatch(text); it.hasNext();) {
    const auto m = it.next();
    out += text.mid(from, m.capturedStart() - from);
    bool ok = false;
    const uint code = m.captured(2).toUInt(&ok, m.captured(1).isEmpty() ? 10 : 16);
    if (ok && code > 0 && code <= 0x10FFFF) {
      const char32_t c = code;
      out += QString::fromUcs4(&c, 1);
    }
    from = m.capturedEnd();
  }
  out += text.mid(from);
  out.replace(QLatin1String("&lt;"), QLatin1String("<"));
  out.replace(QLatin1String("&gt;"), QLatin1String(">"));
  out.replace(QLatin1String("&quot;"), QLatin1String("\""));
  out.replace(QLatin1String("&nbsp;"), QLatin1String(" "));
  // &amp; goes last, so an escaped reference such as &amp;lt; becomes the text &lt; and is not
  // turned on into <.
  out.replace(QLatin1String("&amp;"), QLatin1String("&"));
  return out;
}

// The text of a piece of markup: tags dropped, references resolved, blanks folded.
QString Plain(const QString& markup) {
  static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
  QString text = markup;
  // Tags go before references are resolved, so an escaped &lt;b&gt; survives as text.
  text.remove(tag);
  return Unescape(text).simplified();
}

QString HtmlEscaped(const QString& text) { return text.toHtmlEscaped(); }

// An article's text for a spreadsheet: its blocks and cells apart by a blank.
QString ArticleText(const QString& html) {
  static const QRegularExpression blockEnd(
      QStringLiteral("<(br|hr|/p|/div|/li|/tr|/td|/th|/dt|/dd|/h[1-6])\\b[^>]*>"),
      QRegularExpression::CaseInsensitiveOption);
  // Each block end becomes a blank first, so text from neighbouring cells or paragraphs stays
  // apart once the tags are dropped.
  return Plain(QString(html).replace(blockEnd, QStringLiteral(" ")));
}

// A field of a tab-separated line: no tab or line end inside; quoted when it holds a quote,
// as the importer reads quotes.
QString TabField(QString text) {
  text.replace(QLatin1Char('\t'), QLatin1Char(' '));
  text.replace(QLatin1Char('\r'), QLatin1Char(' '));
  text.replace(QLatin1Char('\n'), QLatin1Char(' '));
  if (!text.contains(QLatin1Char('"'))) return text;
  text.replace(QLatin1String("\""), QLatin1String("\"\""));
  return QLatin1Char('"') + text + QLatin1Char('"');
}

QString CsvField(QString text) {
  // Quoted only when it holds a quote, comma or line end; a quote inside is doubled, so a"b
  // becomes "a""b".
  const bool plain = std::none_of(text.cbegin(), text.cend(), [](QChar c) {
    return c == QLatin1Char('"') || c == QLatin1Char(',') || c == QLatin1Char('\r') ||
           c == QLatin1Char('\n');
  });
  if (plain) return text;
  text.replace(QLatin1String("\""), QLatin1String("\"\""));
  return QLatin1Char('"') + text + QLatin1Char('"');
}

}  // namespace

TCard CardOf(const QString& entryText) {
  // Each match is lazy: it ends at the first </div> after its start, whatever opens inside.
  static const QRegularExpression div(
      QStringLiteral("<div C=\"(\\w+)\">(.*?)</div>"),
      QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
  static const QRegularExpression tagSpan(QStringLiteral("<S C=\"tag\">(.*?)</S>"),
                                          QRegularExpression::CaseInsensitiveOption);
  // Number and Chinese spans are taken out of the card's sense but stay in the fallback lines.
  static const QRegularExpression senseExtras(QStringLiteral("<S C=\"(num|zh)\">.*?</S>"),
                                              QRegularExpression::CaseInsensitiveOption);
  TCard card;
  QString section;  // the heading the blocks stand under; empty before the first
  QStringList senseLines;
  for (auto it = div.globalMatch(entryText); it.hasNext();) {
    const auto m = it.next();
    const QString kind = m.captured(1).toLower();
    const QString inner = m.captured(2);
    // A sect block sets the heading. Chinese lines count only before the first heading, and
    // phonetic, sense and example come from their first block only.
    if (kind == QLatin1String("sect")) {
      section = Plain(inner);
    } else if (kind == QLatin1String("phon") && card.phonetic.isEmpty()) {
      card.phonetic = Plain(inner);
    } else if (kind == QLatin1String("trans") && section.isEmpty()) {
      card.chinese << Plain(inner);
    } else if (kind == QLatin1String("tags")) {
      for (auto t = tagSpan.globalMatch(inner); t.hasNext();) {
        const QString name = Plain(t.next().captured(1));
        if (ExamTags().contains(name)) card.tags << name;
      }
    } else if (kind == QLatin1String("sense")) {
      if (card.sense.isEmpty()) card.sense = Plain(QString(inner).remove(senseExtras));
      senseLines << Plain(inner);
    } else if (kind == QLatin1String("ex") && card.example.isEmpty()) {
      card.example = Plain(inner);
    }
  }
  // A Chinese headword has no Chinese lines of its own: its senses say what it means.
  if (card.chinese.isEmpty()) card.chinese = senseLines.mid(0, 3);
  return card;
}

QString LemmaOf(const QString& entryText) {
  static const QRegularExpression formOf(
      QStringLiteral("<div C=\"formof\"><a [^>]*href=\"#([^\"]+)\""),
      QRegularExpression::CaseInsensitiveOption);
  const auto m = formOf.match(entryText);
  // The href target after its #, with references resolved; only the first form-of link counts.
  return m.hasMatch() ? Unescape(m.captured(1)) : QString();
}

QByteArray AnkiText(const std::vector<TCard>& cards, TCardFields fields) {
  // The extra columns follow Tags, so the tags column stays third, as the header line says.
  QString columns = QStringLiteral("Front\tBack\tTags");
  if (fields.sound) columns += QStringLiteral("\tSound");
  if (fields.article) columns += QStringLiteral("\tArticle");
  QString out = QStringLiteral("#separator:tab\n#html:true\n#deck:青禾生词本\n#columns:") +
                columns + QStringLiteral("\n#tags column:3\n");
  for (const TCard& c : cards) {
    QString front = HtmlEscaped(c.word);
    if (!c.phonetic.isEmpty()) front += QStringLiteral("<br>") + HtmlEscaped(c.phonetic);
    QStringList back;
    for (const QString& line : c.chinese) back << HtmlEscaped(line);
    if (!c.sense.isEmpty())
      back << QStringLiteral("<i>") + HtmlEscaped(c.sense) + QStringLiteral("</i>");
    if (!c.example.isEmpty()) back << QStringLiteral("例：") + HtmlEscaped(c.example);
    // Escaping before TabField turns any quote into &quot;, so the front and back never need
    // TabField's quoting.
    out += TabField(front) + QLatin1Char('\t') + TabField(back.join(QStringLiteral("<br>"))) +
           QLatin1Char('\t') + TabField(c.tags.join(QLatin1Char(' ')));
    // The file name has nothing a [sound:] reference minds; the article is HTML already.
    if (fields.sound) {
      // A card without a recording still gets its tab, so every line has as many columns as the
      // header names.
      out += QLatin1Char('\t') +
             (c.sound.isEmpty() ? QString() : TabField(QStringLiteral("[sound:%1]").arg(c.sound)));
    }
    if (fields.article) out += QLatin1Char('\t') + TabField(c.article);
    out += QLatin1Char('\n');
  }
  return out.toUtf8();
}

QByteArray CsvText(const std::vector<TCard>& cards, const QStringList& added, TCardFields fields) {
  QString out = QStringLiteral("单词,音标,释义,英文释义,例句,标签,加入日期");
  if (fields.sound) out += QStringLiteral(",发音文件");
  if (fields.article) out += QStringLiteral(",词典释义");
  out += QStringLiteral("\r\n");
  for (std::size_t i = 0; i < cards.size(); ++i) {
    const TCard& c = cards[i];
    // A card past the end of added gets an empty date. Its Chinese lines stay on separate lines
    // within one cell, which CsvField quotes because of the newlines.
    QStringList row = {
        c.word,
        c.phonetic,
        c.chinese.join(QLatin1Char('\n')),
        c.sense,
        c.example,
        c.tags.join(QLatin1Char(' ')),
        static_cast<qsizetype>(i) < added.size() ? added[static_cast<qsizetype>(i)] : QString()};
    if (fields.sound) row << c.sound;
    if (fields.article) row << ArticleText(c.article);
    QStringList quoted;
    for (const QString& f : row) quoted << CsvField(f);
    out += quoted.join(QLatin1Char(',')) + QStringLiteral("\r\n");
  }
  return QByteArray("\xEF\xBB\xBF") + out.toUtf8();
}

}  // namespace entry
