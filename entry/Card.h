#pragma once

// What a flash card shows of an entry, read from the entry's stored markup, and the two
// export formats of the wordbook: Anki's text import and a CSV for spreadsheets.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

namespace entry {

struct TCard {
  QString word;
  QString phonetic;     // as the entry shows it: "英 [ɡəʊ] 美 [ɡoʊ]"
  QStringList chinese;  // the Chinese lines by part of speech: "v. 去；走"
  QString sense;        // the first English sense
  QString example;      // the first example
  QStringList tags;     // exam tags: "四级", "考研"
};

// The card of an entry (its stored markup as text). The word is left to the caller.
TCard CardOf(const QString& entryText);

// The headword an entry is a form of ("go" for "went"), named by its first form-of link;
// empty for an entry that is no form of another.
QString LemmaOf(const QString& entryText);

// A tab-separated text for Anki's import, with the headers that tell it the separator, that
// fields hold HTML, the columns and which one holds the tags. UTF-8, one note per line.
QByteArray AnkiText(const std::vector<TCard>& cards);

// Comma-separated values as RFC 4180 quotes them, UTF-8 with a byte-order mark, CRLF line ends;
// first line the column names. added holds each card's date, in the same order.
QByteArray CsvText(const std::vector<TCard>& cards, const QStringList& added);

}  // namespace entry
