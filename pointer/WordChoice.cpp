#include "pointer/WordChoice.h"

#include <QList>
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <map>

#include "pointer/ReaderText.h"

namespace pointer {

namespace {

// A Chinese headword longer than this is a phrase nobody points at as one word.
constexpr qsizetype kLongestChinese = 8;
// A picture's list of words stops here: more is a page, not a list to pick from.
constexpr int kMostPictureWords = 400;

bool IsHan(char32_t c) { return QChar::script(c) == QChar::Script_Han; }

bool IsApostrophe(QChar c) {
  return c == u'\'' || c == QChar(0x2019) || c == QChar(0x2018) || c == u'`' || c == QChar(0x00B4);
}

bool EndsWithHyphen(const QString& text) { return !text.isEmpty() && IsHyphen(text.back()); }

bool InWord(QChar c) {
  return (c.isLetter() && !IsHan(c.unicode())) || IsApostrophe(c) || IsHyphen(c);
}

int Distance(int value, int low, int high) {
  if (value < low) return low - value;
  if (value > high) return value - high;
  return 0;
}

// A word's boxes per code point when the engine gave them, else its box cut evenly.
std::vector<QRect> SymbolBoxes(const TWord& word) {
  const qsizetype count = word.text.toUcs4().size();
  if (static_cast<qsizetype>(word.symbols.size()) == count) return word.symbols;
  std::vector<QRect> boxes;
  for (qsizetype i = 0; i < count; ++i) {
    const int left = word.box.left() + static_cast<int>(word.box.width() * i / count);
    const int right = word.box.left() + static_cast<int>(word.box.width() * (i + 1) / count);
    boxes.emplace_back(QPoint(left, word.box.top()),
                       QPoint(std::max(left, right - 1), word.box.bottom()));
  }
  return boxes;
}

// The index of the box nearest x.
qsizetype NearestBox(const std::vector<QRect>& boxes, int x) {
  qsizetype best = 0;
  int bestDistance = INT_MAX;
  for (qsizetype i = 0; i < static_cast<qsizetype>(boxes.size()); ++i) {
    const int distance = Distance(x, boxes[i].left(), boxes[i].right());
    if (distance < bestDistance) {
      best = i;
      bestDistance = distance;
    }
  }
  return best;
}

// Each line's box, by its number.
std::map<int, QRect> LineBoxes(const std::vector<TWord>& words) {
  std::map<int, QRect> lines;
  for (const TWord& word : words) lines[word.line] |= word.box;
  return lines;
}

// The word pointed at: its box holds the point, else the nearest on the line at that height.
const TWord* WordAt(const std::vector<TWord>& words, QPoint at) {
  for (const TWord& word : words) {
    if (word.box.adjusted(-1, -1, 1, 1).contains(at)) return &word;
  }
  int line = -1;
  int lineDistance = INT_MAX;
  for (const auto& [number, box] : LineBoxes(words)) {
    const int distance = Distance(at.y(), box.top(), box.bottom());
    // Between two lines, half a line's height away at most.
    if (distance <= box.height() / 2 && distance < lineDistance) {
      line = number;
      lineDistance = distance;
    }
  }
  const TWord* nearest = nullptr;
  int nearestDistance = INT_MAX;
  for (const TWord& word : words) {
    if (word.line != line) continue;
    const int distance = Distance(at.x(), word.box.left(), word.box.right());
    if (distance < nearestDistance) {
      nearest = &word;
      nearestDistance = distance;
    }
  }
  return nearest;
}

// Characters set on the square grid of Chinese type: Han and the full-width marks among them.
bool FullWidth(char32_t c) {
  if (c > 0xFFFF) return false;
  return IsHan(c) || (c >= 0x3000 && c <= 0x303F) || (c >= 0xFF00 && c <= 0xFF60);
}

// The line's run of Han characters around x, with their boxes. The engine's boxes of single
// Chinese characters drift by half a character or more, but the type stands on an even grid:
// the run of full-width characters is cut evenly over the line's span of them.
struct TRun {
  QString text;
  std::vector<QRect> boxes;
  qsizetype pointed = -1;
};

TRun HanRunAt(const std::vector<TWord>& words, const TWord& hit, int x) {
  // The line's runs of words of full-width characters; the one with the word pointed at.
  std::vector<char32_t> grid;
  QRect span;
  bool found = false;
  for (const TWord& word : words) {
    if (word.line != hit.line) continue;
    const QList<uint> points = word.text.toUcs4();
    const bool full = !points.isEmpty() && std::all_of(points.begin(), points.end(),
                                                       [](uint c) { return FullWidth(c); });
    if (!full) {
      if (found) break;
      grid.clear();
      span = QRect();
      continue;
    }
    for (const uint c : points) grid.push_back(c);
    span |= word.box;
    found = found || &word == &hit;
  }
  TRun run;
  if (grid.empty()) return run;
  // A mark ends a sentence at the left of its square: the span ends half a square early.
  const bool markLast = !IsHan(grid.back());
  // A box of no width (the engine gives such) still has characters one pixel apart.
  const double pitch =
      std::max(1.0, span.width() / (static_cast<double>(grid.size()) - (markLast ? 0.5 : 0)));
  const auto pointed = std::clamp<qsizetype>(static_cast<qsizetype>((x - span.left()) / pitch), 0,
                                             static_cast<qsizetype>(grid.size()) - 1);
  // The Han characters around the one pointed at, between the marks.
  qsizetype first = pointed;
  while (first > 0 && IsHan(grid[static_cast<std::size_t>(first - 1)])) --first;
  qsizetype last = pointed;
  while (last + 1 < static_cast<qsizetype>(grid.size()) &&
         IsHan(grid[static_cast<std::size_t>(last + 1)])) {
    ++last;
  }
  if (!IsHan(grid[static_cast<std::size_t>(pointed)])) return run;
  for (qsizetype i = first; i <= last; ++i) {
    run.text += QChar(static_cast<char16_t>(grid[static_cast<std::size_t>(i)]));
    const int left = span.left() + static_cast<int>(i * pitch);
    run.boxes.emplace_back(
        QPoint(left, span.top()),
        QPoint(span.left() + static_cast<int>((i + 1) * pitch) - 1, span.bottom()));
  }
  run.pointed = pointed - first;
  return run;
}

// The run of line's characters that are in, around index (which is).
template <typename TIn>
TSpan RunAround(const QString& line, qsizetype index, TIn in) {
  qsizetype start = index;
  while (start > 0 && in(line[start - 1])) --start;
  qsizetype end = index + 1;
  while (end < line.size() && in(line[end])) ++end;
  return {start, end - start};
}

// The first word of the next line and the last of the one before, where hyphenation breaks.
const TWord* Neighbour(const std::vector<TWord>& words, const TWord& word, int step) {
  const auto at = static_cast<std::size_t>(&word - words.data());
  if (step > 0 && at + 1 < words.size() && words[at + 1].line == word.line + 1) {
    return &words[at + 1];
  }
  if (step < 0 && at > 0 && words[at - 1].line == word.line - 1) return &words[at - 1];
  return nullptr;
}

}  // namespace

bool HasHan(const QString& text) {
  const QList<uint> points = text.toUcs4();
  return std::any_of(points.begin(), points.end(), [](uint c) { return IsHan(c); });
}

TSpan ChineseCover(const QString& run, qsizetype index, const THeadwordExists& exists) {
  if (index < 0 || index >= run.size()) return {};
  for (qsizetype length = std::min(kLongestChinese, run.size()); length > 1; --length) {
    const qsizetype first = std::max<qsizetype>(0, index - length + 1);
    const qsizetype last = std::min(index, run.size() - length);
    for (qsizetype start = first; start <= last; ++start) {
      if (exists && exists(run.mid(start, length))) return {start, length};
    }
  }
  return {index, 1};
}

QString CleanWord(const QString& raw) {
  const QString text = ReaderText(raw);
  QString kept;
  if (HasHan(text)) {
    for (const uint c : text.toUcs4()) {
      const char32_t point = c;
      if (IsHan(point)) kept += QString::fromUcs4(&point, 1);
    }
    return kept;
  }
  for (const QChar c : text) {
    if (c.isLetter()) {
      kept += c;
    } else if (IsApostrophe(c)) {
      kept += u'\'';
    } else if (IsHyphen(c)) {
      kept += u'-';
    }
  }
  // Marks are the word's own only between letters.
  while (!kept.isEmpty() && !kept.front().isLetter()) kept.remove(0, 1);
  while (!kept.isEmpty() && !kept.back().isLetter()) kept.chop(1);
  return ReaderText(kept);
}

std::optional<TChosenWord> ChooseWord(const std::vector<TWord>& words, QPoint at,
                                      const THeadwordExists& exists) {
  const TWord* hit = WordAt(words, at);
  if (hit == nullptr) return std::nullopt;
  TChosenWord chosen;
  chosen.line = LineBoxes(words)[hit->line];
  const std::vector<QRect> boxes = SymbolBoxes(*hit);
  const QList<uint> points = hit->text.toUcs4();
  if (!points.isEmpty()) {
    const qsizetype symbol = NearestBox(boxes, at.x());
    if (FullWidth(points[symbol])) {
      const TRun run = HanRunAt(words, *hit, at.x());
      if (run.pointed < 0) return std::nullopt;
      const TSpan cover = ChineseCover(run.text, run.pointed, exists);
      chosen.word = run.text.mid(cover.start, cover.length);
      for (qsizetype i = cover.start; i < cover.start + cover.length; ++i) {
        chosen.box |= run.boxes[static_cast<std::size_t>(i)];
      }
      return chosen;
    }
  }
  QString text = hit->text;
  if (const TWord* next = Neighbour(words, *hit, 1); next && EndsWithHyphen(hit->text)) {
    text += u'\n' + next->text;
  } else if (const TWord* before = Neighbour(words, *hit, -1);
             before && EndsWithHyphen(before->text)) {
    text = before->text + u'\n' + text;
  }
  chosen.word = CleanWord(text);
  chosen.box = hit->box;
  if (chosen.word.isEmpty()) return std::nullopt;
  return chosen;
}

QString WordInLine(const QString& line, qsizetype index, const THeadwordExists& exists) {
  if (line.isEmpty()) return QString();
  index = std::clamp<qsizetype>(index, 0, line.size() - 1);
  // Between two characters, the one before counts when the one after is no part of a word.
  if (!InWord(line[index]) && !IsHan(line[index].unicode()) && index > 0 &&
      (InWord(line[index - 1]) || IsHan(line[index - 1].unicode()))) {
    --index;
  }
  const auto han = [](QChar c) { return IsHan(c.unicode()); };
  if (han(line[index])) {
    const TSpan run = RunAround(line, index, han);
    const TSpan cover = ChineseCover(line.mid(run.start, run.length), index - run.start, exists);
    return line.mid(run.start + cover.start, cover.length);
  }
  if (!InWord(line[index])) return QString();
  const TSpan run = RunAround(line, index, InWord);
  return CleanWord(line.mid(run.start, run.length));
}

TPictureWords WordsOfPicture(const std::vector<TWord>& words, QPoint centre,
                             const THeadwordExists& exists) {
  TPictureWords result;
  std::int64_t nearest = INT64_MAX;
  auto add = [&](const QString& word, const QRect& box) {
    if (word.isEmpty() || result.words.size() >= kMostPictureWords) return;
    const QPoint d = box.center() - centre;
    const std::int64_t distance = std::int64_t{d.x()} * d.x() + std::int64_t{d.y()} * d.y();
    if (distance < nearest) {
      nearest = distance;
      result.first = static_cast<int>(result.words.size());
    }
    result.words << word;
  };
  for (std::size_t i = 0; i < words.size(); ++i) {
    const TWord& word = words[i];
    if (HasHan(word.text)) {
      // The line's Han characters from here on, whatever spaces the engine put between them.
      QString run;
      QRect box;
      while (i < words.size() && words[i].line == word.line && HasHan(words[i].text)) {
        run += CleanWord(words[i].text);
        box |= words[i].box;
        ++i;
      }
      --i;
      for (qsizetype at = 0; at < run.size();) {
        qsizetype length = std::min(kLongestChinese, run.size() - at);
        while (length > 1 && !(exists && exists(run.mid(at, length)))) --length;
        add(run.mid(at, length), box);
        at += length;
      }
      continue;
    }
    QString text = word.text;
    if (const TWord* next = Neighbour(words, word, 1); next && EndsWithHyphen(text)) {
      text += u'\n' + next->text;
      ++i;
    }
    add(CleanWord(text), word.box);
  }
  return result;
}

}  // namespace pointer
