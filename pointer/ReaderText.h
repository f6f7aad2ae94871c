#pragma once

// Text from other programs as a reader means it. A word picked out of running text comes with
// what stands around it (a comma, quotes, a bracket, a dash) and with the line breaks of the
// page it was laid out on; the search box's own text is never read this way.

#include <QString>
#include <functional>
#include <optional>

namespace pointer {

// The words of text without what stands around them: a word hyphenated at a line end is joined
// ("inter-\nnational"), line breaks and runs of white space fold into one space, and
// punctuation at either end (sentence marks, quotes, brackets, dashes, ellipses, ASCII or
// Chinese) and a possessive 's or ’s go. A hyphen that touches the word ("-ing", "pre-"), the
// last stop of a dotted abbreviation ("e.g.") and what stands inside ("don't", "C++") stay.
// Reading the result again changes nothing.
QString ReaderText(const QString& text);

// text with the capital that starts it lowered ("Hello" -> "hello"); nothing when it does not
// start with one or the word's next letter is a capital too ("NASA", "U.S.").
std::optional<QString> SentenceStartLowered(const QString& text);

// The text to look up: text when it finds rows, else its sentence start lowered when that
// does, else text. found runs the look-up (and may raise its errors).
QString ChooseReaderText(const QString& text, const std::function<bool(const QString&)>& found);

// A hyphen as words are joined with: ASCII's or Unicode's own.
bool IsHyphen(QChar c);

}  // namespace pointer
