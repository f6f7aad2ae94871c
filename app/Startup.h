#pragma once

// The start-up sequence after the services exist: main window, about window, event loop; and
// where a run writes its files.

#include <QString>
#include <functional>
#include <string>

#include "app/Services.h"

class QApplication;
class Tflexora;

namespace app {

// Where a run writes its first-run marker and its entry pages (GBK bytes).
struct TWritePlaces {
  std::string markerPath;
  std::string pageFolder;  // put before "html/N.html"; empty: the working folder
  // The per-user settings (an INI file beside the marker) and the user's own database (word
  // book, history): the working folder for the portable layout; else the user's config and
  // data folders. Local file names, not GBK.
  QString settingsFile;
  QString userDataFile;
  // The indexes the readers of the user's own dictionaries keep: "cache/" in the portable
  // folder, else the user's cache folder.
  QString cacheFolder;
};

// The working folder when it is the program's own, writable folder (the portable layout).
// Otherwise the marker and settings go to the user's config folder, the pages to the user's cache
// folder and the user's database to the user's data folder; the cache is made ready with copies
// of the working folder's style sheets, so that each user of a shared installation is asked
// once and has pages of their own.
TWritePlaces ChooseWritePlaces(bool workingFolderIsOurs);

// True for an installed copy: the program file is PREFIX/lib/qinghe-dict/qinghe-dict, with the
// launcher PREFIX/bin/qinghe-dict and the data folder PREFIX/share/qinghe-dict. The launcher
// starts it in that data folder, which belongs to the system.
bool IsInstalledCopy(const QString& programFile);

// The file a desktop shortcut starts: the launcher for an installed copy, since the launcher
// sets the working folder itself; else the program file.
QString ShortcutTarget(const QString& programFile);

// Sets the application title and icon, creates the main window (its FormCreate runs), then
// the about window hidden, shows the main window centred on the desktop and runs the event
// loop until the main window is closed. Returns the loop's exit code. shown, when given, runs
// once the main window is on screen, before the loop.
int Run(QApplication& application, const TServices& services,
        const std::function<void(Tflexora&)>& shown = {});

}  // namespace app
