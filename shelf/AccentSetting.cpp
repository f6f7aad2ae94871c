#include "shelf/AccentSetting.h"

#include <QSettings>

namespace shelf {

TAccent AccentSetting(const QString& settingsFile) {
  if (settingsFile.isEmpty()) return TAccent::British;
  const QString value = QSettings(settingsFile, QSettings::IniFormat)
                            .value(QStringLiteral("Recordings/Accent"))
                            .toString();
  return value.compare(QLatin1String("American"), Qt::CaseInsensitive) == 0 ? TAccent::American
                                                                            : TAccent::British;
}

}  // namespace shelf
