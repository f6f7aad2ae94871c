#pragma once

// Which selections the popup looks up: text that reads like a word or a short phrase, not a
// page of text, a file's bytes or the same word selected again at once.

#include <QString>
#include <cstdint>
#include <limits>
#include <optional>

namespace app {

// The selection as a reader means it (ReaderText) when that has 1 to 64 characters, at most 5
// words, no control characters, and holds a Latin letter or a Chinese character; else nothing.
std::optional<QString> SelectionTextToLookUp(const QString& selection);

class TSelectionFilter {
 public:
  // As SelectionTextToLookUp, and nothing for the text last accepted when it came back within
  // a second (nowMs: any steady clock in milliseconds).
  std::optional<QString> Accept(const QString& selection, std::int64_t nowMs);

 private:
  QString last_;
  std::int64_t lastMs_ = std::numeric_limits<std::int64_t>::min() / 2;
};

}  // namespace app
