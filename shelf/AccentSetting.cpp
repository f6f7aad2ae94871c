/*
 * Reads and writes the preferred recording accent under one INI key; an empty settings file name
 * gives British on read and writes nothing.
 */
#include "shelf/AccentSetting.h"

#include <QSettings>

namespace shelf {
namespace {
const QString kKey = QStringLiteral("Recordings/Accent");
}  // namespace

TAccent AccentSetting(const QString& settingsFile) {
  if (settingsFile.isEmpty()) return TAccent::British;
  const QString value = QSettings(settingsFile, QSettings::IniFormat).value(kKey).toString();
  // Compared without case, so "american" also counts; any other value, or a missing key read as an
  // empty string, gives British.
  return value.compare(QLatin1String("American"), Qt::CaseInsensitive) == 0 ? TAccent::American
                                                                            : TAccent::British;
}

void SaveAccentSetting(const QString& settingsFile, TAccent accent) {
  if (settingsFile.isEmpty()) return;
  QSettings(settingsFile, QSettings::IniFormat)
      .setValue(kKey, accent == TAccent::American ? QStringLiteral("American")
                                                  : QStringLiteral("British"));
}

}  // namespace shelf
