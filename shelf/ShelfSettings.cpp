/*
 * Keeps the user's dictionary list in an INI settings file as one array group of rows, each
 * holding the file, its on/off flag and what was learnt of it at its last opening. LoadEntries and
 * SaveEntries read and rewrite that array whole, so the file always mirrors one complete list.
 * FindDictionaries walks a folder tree for dictionary files, and DictionaryBytes adds up the files
 * that belong to one dictionary. A write that does not reach the disk surfaces as ESettings.
 */
#include "shelf/ShelfSettings.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QSettings>
#include <algorithm>

namespace shelf {

namespace {

const QString kGroup = QStringLiteral("UserDictionaries");

// Only the main file of each format counts, in any case ("A.MDX" too); companions such as .idx or
// .mdd are counted by DictionaryBytes instead.
bool IsDictionary(const QString& name) {
  return name.endsWith(QLatin1String(".mdx"), Qt::CaseInsensitive) ||
         name.endsWith(QLatin1String(".ifo"), Qt::CaseInsensitive);
}

}  // namespace

std::vector<TShelfEntry> LoadEntries(const QString& settingsFile) {
  std::vector<TShelfEntry> entries;
  if (settingsFile.isEmpty()) return entries;
  QSettings settings(settingsFile, QSettings::IniFormat);
  // The returned size is the stored array length, 0 when the group is absent, so a new or empty
  // file loads an empty list.
  const int n = settings.beginReadArray(kGroup);
  for (int i = 0; i < n; ++i) {
    settings.setArrayIndex(i);
    TShelfEntry e;
    e.file = settings.value(QStringLiteral("file")).toString();
    // A row without a file is skipped but the index still advances, so the rows after it still
    // load.
    if (e.file.isEmpty()) continue;
    // A missing flag reads as enabled, matching the TShelfEntry default; missing counts read as 0,
    // the "not yet opened" value.
    e.enabled = settings.value(QStringLiteral("enabled"), true).toBool();
    e.title = settings.value(QStringLiteral("title")).toString();
    e.format = settings.value(QStringLiteral("format")).toString();
    e.headwords = settings.value(QStringLiteral("headwords")).toULongLong();
    e.bytes = settings.value(QStringLiteral("bytes")).toULongLong();
    entries.push_back(std::move(e));
  }
  settings.endArray();
  return entries;
}

void SaveEntries(const QString& settingsFile, const std::vector<TShelfEntry>& entries) {
  if (settingsFile.isEmpty()) return;
  QSettings settings(settingsFile, QSettings::IniFormat);
  // The old array goes whole, so a shorter list leaves no rows of the longer one behind.
  settings.remove(kGroup);
  settings.beginWriteArray(kGroup, static_cast<int>(entries.size()));
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const TShelfEntry& e = entries[i];
    settings.setArrayIndex(static_cast<int>(i));
    settings.setValue(QStringLiteral("file"), e.file);
    settings.setValue(QStringLiteral("enabled"), e.enabled);
    settings.setValue(QStringLiteral("title"), e.title);
    settings.setValue(QStringLiteral("format"), e.format);
    settings.setValue(QStringLiteral("headwords"), QVariant::fromValue<qulonglong>(e.headwords));
    settings.setValue(QStringLiteral("bytes"), QVariant::fromValue<qulonglong>(e.bytes));
  }
  settings.endArray();
  // The flush has to happen before status() is read, or a write failure would not show yet.
  settings.sync();
  if (settings.status() != QSettings::NoError) {
    throw ESettings(QStringLiteral("无法写入设置文件 “") + settingsFile + QStringLiteral("”"));
  }
}

QStringList FindDictionaries(const QString& folder) {
  QStringList found;
  QDirIterator it(folder, QDir::Files | QDir::Readable, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString file = it.next();
    if (IsDictionary(file)) found << QFileInfo(file).absoluteFilePath();
  }
  // Directory order depends on the file system; sorting gives the same order every run, comparing
  // code units, so "B.mdx" comes before "a.mdx".
  std::sort(found.begin(), found.end());
  return found;
}

std::uint64_t DictionaryBytes(const QString& file) {
  const QFileInfo info(file);
  // The stem is everything before the first dot: "oald.dict.dz" and "oald.idx" both give "oald".
  const QString stem = info.fileName().section(QLatin1Char('.'), 0, 0);
  std::uint64_t bytes = 0;
  const QDir dir = info.absoluteDir();
  for (const QFileInfo& other : dir.entryInfoList(QDir::Files)) {
    if (other.fileName().section(QLatin1Char('.'), 0, 0).compare(stem, Qt::CaseInsensitive) == 0)
      bytes += static_cast<std::uint64_t>(other.size());
  }
  // The res folder is searched recursively; when it does not exist the iterator has nothing and
  // adds 0.
  if (file.endsWith(QLatin1String(".ifo"), Qt::CaseInsensitive)) {
    QDirIterator res(dir.filePath(QStringLiteral("res")), QDir::Files,
                     QDirIterator::Subdirectories);
    while (res.hasNext()) bytes += static_cast<std::uint64_t>(res.nextFileInfo().size());
  }
  return bytes;
}

}  // namespace shelf
