#include "pointer/ReaderText.h"

#include <QRegularExpression>
#include <QStringList>

namespace pointer {

bool IsHyphen(QChar c) { return c == u'-' || c == QChar(0x2010); }

namespace {

bool IsDash(QChar c) { return c.category() == QChar::Punctuation_Dash; }

// What stands around a word in running text. Marks that can be part of what is looked up
// ("C#", "AT&T", "100%", "and/or") are not among them.
bool StandsAround(QChar c) {
  switch (c.category()) {
    case QChar::Punctuation_Dash:
    case QChar::Punctuation_Open:
    case QChar::Punctuation_Close:
    case QChar::Punctuation_InitialQuote:
    case QChar::Punctuation_FinalQuote:
      return true;
    case QChar::Punctuation_Other:
      return !QStringView(u"#%&*@/\\").contains(c);
    default:
      return c == u'`' || c == QChar(0x00B4);  // a grave or acute accent typed as a quote
  }
}

// The length of the run of what stands around at the start (fromEnd: at the end) of text,
// less a lone hyphen that touches the word.
qsizetype AroundRun(const QString& text, bool fromEnd) {
  const qsizetype size = text.size();
  auto at = [&](qsizetype i) { return fromEnd ? text[size - 1 - i] : text[i]; };
  qsizetype run = 0;
  qsizetype dashes = 0;
  while (run < size && StandsAround(at(run))) {
    if (IsDash(at(run))) ++dashes;
    ++run;
  }
  if (run > 0 && run < size && dashes == 1 && IsHyphen(at(run - 1)) && at(run).isLetter()) --run;
  return run;
}

// "e.g." keeps its last stop: a stop after letters of a word that has stops between letters.
bool DottedAbbreviation(const QString& word) {
  static const QRegularExpression dotted(QStringLiteral("\\p{L}\\.\\p{L}"));
  return word.contains(dotted);
}

bool Contraction(const QString& text) {
  static const QStringList words = {"it's",    "let's",  "that's", "what's",  "he's", "she's",
                                    "there's", "here's", "who's",  "where's", "how's"};
  QString plain = text.toLower();
  plain.replace(QChar(0x2019), u'\'');
  return words.contains(plain);
}

QString StripAround(QString text) {
  for (;;) {
    const QString before = text;
    const qsizetype lead = AroundRun(text, false);
    text.remove(0, lead);
    const qsizetype trail = AroundRun(text, true);
    if (trail > 0) {
      const qsizetype from = text.size() - trail;
      const bool keepStop = text[from] == u'.' && DottedAbbreviation(text.left(from));
      text.truncate(keepStop ? from + 1 : from);
    }
    // A mark after a blank ("word —") leaves the blank at the edge.
    text = text.trimmed();
    // A possessive: "dog's", "John’s" (the plural's "dogs’" went with the quotes); not the
    // contractions that are words of their own.
    if (text.size() > 2 && (text.endsWith(u's') || text.endsWith(u'S')) && !Contraction(text)) {
      const QChar mark = text[text.size() - 2];
      if ((mark == u'\'' || mark == QChar(0x2019)) && text[text.size() - 3].isLetter()) {
        text.chop(2);
      }
    }
    if (text == before) return text;
  }
}

}  // namespace

QString ReaderText(const QString& text) {
  QString joined = text;
  // Invisible marks a page carries into a selection: soft hyphens, zero-width spaces.
  static const QRegularExpression invisible(
      QStringLiteral("[\\x{00AD}\\x{200B}\\x{2060}\\x{FEFF}]"));
  joined.remove(invisible);
  // A word broken at a line end: "inter-\nnational" is one word; "Jean-\nPaul" keeps its
  // hyphen, as a capital after it says the hyphen is the word's own.
  static const QRegularExpression broken(
      QStringLiteral("(?<=\\p{L})[-\\x{2010}]\\h*\\R\\s*(?=\\p{Ll})"));
  static const QRegularExpression hyphenAtBreak(
      QStringLiteral("(?<=\\p{L}[-\\x{2010}])\\h*\\R\\s*(?=\\p{L})"));
  joined.replace(broken, QString());
  joined.replace(hyphenAtBreak, QString());
  return StripAround(joined.simplified());
}

std::optional<QString> SentenceStartLowered(const QString& text) {
  if (text.isEmpty() || !text[0].isUpper()) return std::nullopt;
  // "NASA", "U.S.": the word's next letter a capital too says it is written so.
  for (qsizetype i = 1; i < text.size() && !text[i].isSpace(); ++i) {
    if (text[i].isLetter()) {
      if (text[i].isUpper()) return std::nullopt;
      break;
    }
  }
  QString lowered = text;
  lowered[0] = text[0].toLower();
  if (lowered == text) return std::nullopt;
  return lowered;
}

QString ChooseReaderText(const QString& text, const std::function<bool(const QString&)>& found) {
  const std::optional<QString> lowered = SentenceStartLowered(text);
  if (!lowered || found(text)) return text;
  return found(*lowered) ? *lowered : text;
}

}  // namespace pointer
