#pragma once

// The user's list of dictionaries as the settings file keeps it: file, on or off, and what was
// learnt of it when it was last opened, so a row shows without opening the file again.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "store/UserError.h"

namespace shelf {

struct TShelfEntry {
  QString file;  // the .mdx or .ifo, absolute
  bool enabled = true;
  // Known once it was opened; empty or zero before.
  QString title;
  QString format;  // "MDict" or "StarDict"
  std::uint64_t headwords = 0;
  std::uint64_t bytes = 0;  // the dictionary's files together
};

// A settings file that cannot be written.
class ESettings : public EUserError {
 public:
  explicit ESettings(const QString& message) : EUserError(message) {}
};

// An empty name keeps nothing: loading finds none, saving does nothing.
std::vector<TShelfEntry> LoadEntries(const QString& settingsFile);
void SaveEntries(const QString& settingsFile, const std::vector<TShelfEntry>& entries);

// Every .mdx and .ifo below folder (any case), sorted by path.
QStringList FindDictionaries(const QString& folder);

// The bytes of a dictionary's files: the file itself and those beside it that share its name
// before the first dot (name.idx, name.dict.dz, name.1.mdd), and a StarDict res/ folder.
std::uint64_t DictionaryBytes(const QString& file);

}  // namespace shelf
