#pragma once

// Which word the learner points at, from words recognised on a picture or from a line of a
// program's own text. Pure: no window, no engine, no store; whether a Chinese word is one of
// the dictionary's headwords is asked through a callback.

#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace pointer {

// One word as recognised, in reading order: its text, its box in the picture's pixels, the
// line it stands on (numbered in reading order) and a box for each code point of its text
// (empty where the engine gave none).
struct TWord {
  QString text;
  QRect box;
  int line = 0;
  std::vector<QRect> symbols;
  float confidence = 100;  // the engine's, 0 to 100
};

// Whether a text is one of the dictionary's headwords, as stored.
using THeadwordExists = std::function<bool(const QString&)>;

// The longest Chinese word that covers a run's character at index: the longest text of the
// run around it (at most eight characters) that exists, else the character alone.
struct TSpan {
  qsizetype start = 0;
  qsizetype length = 0;
};
TSpan ChineseCover(const QString& run, qsizetype index, const THeadwordExists& exists);

// Whether text holds a Han character.
bool HasHan(const QString& text);

// A recognised word as a reader means it (pointer/ReaderText.h), keeping only letters,
// apostrophes and hyphens inside the word (OCR gives stray marks and digits beside letters);
// Chinese text keeps its Han characters. Empty when no letter is left.
QString CleanWord(const QString& raw);

struct TChosenWord {
  QString word;
  QRect box;   // of what was pointed at: the popup must leave it free
  QRect line;  // of the line it stands on
};

// The word at: the one whose box holds the point, else the nearest on the line at that
// height. A hyphen ending a line joins it with the next line's first word (and the other way
// round), as a page broken by hyphenation means; Chinese gives ChineseCover of the character
// pointed at, over the line's run of Han characters. Nothing when no line is at that height
// or the word has no letter.
std::optional<TChosenWord> ChooseWord(const std::vector<TWord>& words, QPoint at,
                                      const THeadwordExists& exists);

// The word of a line of a program's own text at index (a character of it, or the place
// between two), cleaned as CleanWord does; Chinese gives ChineseCover. Empty when none.
QString WordInLine(const QString& line, qsizetype index, const THeadwordExists& exists);

// The words of a whole picture in reading order, cleaned, Chinese runs cut into the longest
// headwords from their start, hyphenated line ends joined; first is the index of the one
// nearest centre (-1: no word).
struct TPictureWords {
  QStringList words;
  int first = -1;
};
TPictureWords WordsOfPicture(const std::vector<TWord>& words, QPoint centre,
                             const THeadwordExists& exists);

}  // namespace pointer
