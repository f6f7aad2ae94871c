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
  // From the user's dictionaries, when the export asks for them.
  QString sound;    // the recording's file in Anki's media folder; empty: none
  QString article;  // plain HTML (a user dictionary's article made fit for a card)
};

// The fields an export adds to each card, each in a column of its own after the others.
struct TCardFields {
  bool sound = false;
  bool article = false;
};

// The card of an entry (its stored markup as text). The word is left to the caller.
TCard CardOf(const QString& entryText);

// The headword an entry is a form of ("go" for "went"), named by its first form-of link;
// empty for an entry that is no form of another.
QString LemmaOf(const QString& entryText);

// A tab-separated text for Anki's import, with the headers that tell it the separator, that
// fields hold HTML, the columns and which one holds the tags. UTF-8, one note per line. The
// recording is a field "Sound" holding Anki's [sound:FILE]; the article a field "Article".
QByteArray AnkiText(const std::vector<TCard>& cards, TCardFields fields = {});

// Comma-separated values as RFC 4180 quotes them, UTF-8 with a byte-order mark, CRLF line ends;
// first line the column names. added holds each card's date, in the same order. The recording
// adds a column with its file's name; the article one with its text.
QByteArray CsvText(const std::vector<TCard>& cards, const QStringList& added,
                   TCardFields fields = {});

}  // namespace entry
