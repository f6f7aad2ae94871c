#pragma once

// The accent the user prefers for recordings, as the settings file keeps it.

#include <QString>

#include "shelf/RecordingChoice.h"

namespace shelf {

// "Recordings/Accent" in the settings file (INI): "American", else British.
TAccent AccentSetting(const QString& settingsFile);
void SaveAccentSetting(const QString& settingsFile, TAccent accent);

}  // namespace shelf
