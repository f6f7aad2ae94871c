/*
 * SelectionTextToLookUp passes a selection through ReaderText and keeps the result only within
 * limits on its size, characters and word count. TSelectionFilter::Accept adds a one-second guard
 * against the same text twice.
 */
#include "app/SelectionFilter.h"

#include <QList>

#include "app/ReaderText.h"

namespace app {

namespace {

constexpr qsizetype kMaxCharacters = 64;
constexpr qsizetype kMaxWords = 5;
constexpr std::int64_t kRepeatMs = 1000;

}  // namespace

std::optional<QString> SelectionTextToLookUp(const QString& selection) {
  // A selection longer than this cannot come down to 64 characters of text worth a look.
  if (selection.size() > 4096) return std::nullopt;
  const QString text = ReaderText(selection);
  const QList<uint> characters = text.toUcs4();
  // The count is in code points, so a character outside the BMP counts once, not twice.
  if (characters.isEmpty() || characters.size() > kMaxCharacters) return std::nullopt;
  bool letter = false;
  qsizetype words = 0;
  bool inWord = false;
  for (const uint c : characters) {
    const QChar::Category category = QChar::category(c);
    // Control characters, unpaired surrogates and unassigned code points: not text.
    if (category == QChar::Other_Control || category == QChar::Other_Surrogate ||
        category == QChar::Other_NotAssigned || c == 0xFFFD) {
      return std::nullopt;
    }
    const bool space = QChar::isSpace(c);
    // A word is counted where a run of non-space begins, so " a  b " counts 2.
    if (!space && !inWord) ++words;
    inWord = !space;
    const QChar::Script script = QChar::script(c);
    if ((script == QChar::Script_Latin && QChar::isLetter(c)) || script == QChar::Script_Han) {
      letter = true;
    }
  }
  if (!letter || words > kMaxWords) return std::nullopt;
  return text;
}

std::optional<QString> TSelectionFilter::Accept(const QString& selection, std::int64_t nowMs) {
  std::optional<QString> text = SelectionTextToLookUp(selection);
  if (!text) return std::nullopt;
  // lastMs_ starts at half the smallest int64, so the first call is never a repeat and the
  // subtraction cannot overflow.
  if (*text == last_ && nowMs - lastMs_ < kRepeatMs) return std::nullopt;
  last_ = *text;
  lastMs_ = nowMs;
  return text;
}

}  // namespace app
