#pragma once

// What every part of an entry is written with: the markup's elements, links, labels, and
// the small readers of the sources' text fields.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tools/dictbuild/Ecdict.h"
#include "tools/dictbuild/Sources.h"

namespace enci {

inline constexpr std::size_t kMaxTranslations = 5;
inline constexpr std::size_t kMaxSenseChinese = 2;
inline constexpr std::size_t kMaxWordsPerLine = 16;
inline constexpr std::size_t kMaxFrames = 8;
inline constexpr std::size_t kMaxPhrases = 12;
inline constexpr std::size_t kMaxEquivalents = 8;

// The kinds of word forms, in the order an entry lists them.
inline constexpr std::string_view kFormOrder = "spdi3rt";

const char* PosLabel(Pos p);  // "n."
const char* PosName(Pos p);   // "名词"
const char* FormName(char kind);
const char* ExamName(std::string_view tag);  // nullptr for a tag the entries do not show

// Lines of an ECDICT text field; a line that starts with blanks goes on the one before.
std::vector<std::string> SourceLines(const std::string& text);
// A line's leading label: a part of speech ("n.", "vt.") or a bracketed field ("[医]").
std::pair<std::string, std::string> SplitLabel(const std::string& line);
bool IsNetLine(const std::string& line);
// A word that is in common use: the Chinese entries list it as a translation.
bool CommonWord(const EcdictEntry& e);
// The items of a Chinese translation: "书, 书籍；帐簿（旧）" -> 书, 书籍, 帐簿.
std::vector<std::string> TranslationItems(const std::string& text);
// ECDICT's phonetic with the Cyrillic schwa it often uses for the IPA one.
std::string IpaOf(std::string phonetic);
std::string Blanks(std::string s);  // WordNet's "_" as blanks

std::string Span(const char* cls, const std::string& inner);
std::string Div(const char* cls, const std::string& inner);
// A link to another headword of the dictionary, named by the address's fragment.
std::string Link(const std::string& title);
std::string Bracket(const std::string& inner);
// Escaped CEDICT text with its bracketed pinyin ("[bi1 ge2]") given tone marks.
std::string CedictText(const std::string& text);

std::string ReplaceAll(std::string s, std::string_view from, std::string_view to);
// A phrase's gloss cut to one line, at a blank so no character is split.
std::string Shorten(const std::string& text);
std::string Join(const std::vector<std::string>& items, const char* sep);

bool UnsafeTitle(const std::string& t);
bool AsciiOnly(const std::string& s);
// Characters that say little about which sense a translation belongs to.
bool StopChar(const std::string& ch);
// Runs of three or more lower-case letters.
std::vector<std::string> RawWords(const std::string& text);

}  // namespace enci
