#pragma once

// The platform services the windows use, made by main.cpp; tests hand in fakes.

#include <QString>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "ui/ArticleView.h"
#include "ui/Ports.h"
#include "userdict/UserDictionary.h"

class QWidget;

namespace ui {
class IPageFetcher;
class TGlobalShortcut;
class IScreenshot;
class IKeyGrab;
class TSelectionWatch;
}  // namespace ui

namespace lookup {
class TLookup;
}  // namespace lookup

struct TServices {
  ui::IDialogs* dialogs = nullptr;
  ui::IUrlOpener* urls = nullptr;
  ui::IShellLinks* links = nullptr;
  ui::ISpeechVoice* speech = nullptr;
  ui::IClipboard* clipboard = nullptr;
  // Plays the recordings of the user's dictionaries; null: none is played.
  ui::ISoundPlayer* sounds = nullptr;
  // Loads the about window's page; null means no network access.
  ui::IPageFetcher* pages = nullptr;
  // Seed of the start-up listing's random number.
  std::function<std::uint32_t()> seed;
  // Full path of the running program file (GBK bytes).
  std::string exePath;
  // Where the first-run marker and the page ring are written (GBK bytes): by default the
  // working folder; the user's own folders where that folder is not the user's to write.
  std::string markerPath = "ado.dll";
  std::string pageFolder;  // put before "html/N.html"; empty or ending in "/"
  // Per-user settings (QSettings, INI format) and the user's database; local file names.
  // Empty: nothing is remembered (tests that do not need them).
  QString settingsFile;
  QString userDataFile;
  // Where the readers of the user's own dictionaries keep their indexes; empty: nowhere.
  QString cacheFolder;
  // Opens a user's dictionary (userdict::Open when null); called off the interface thread.
  std::function<std::unique_ptr<userdict::TUserDictionary>(const std::filesystem::path&,
                                                           const userdict::TOpenOptions&)>
      openDictionary;
  // The file dialogs of the dictionary manager.
  ui::IFileChooser* files = nullptr;
  // The primary selection of the whole session, for the selection popup; null: only what the
  // tests hand to SelectionChanged.
  ui::TSelectionWatch* selection = nullptr;
  // A key the desktop binds for the look-up of the selection (its global shortcuts portal);
  // null: none is offered.
  ui::TGlobalShortcut* shortcut = nullptr;
  // A picture of the screen taken through the desktop (its screenshot portal); null: none.
  ui::IScreenshot* screenshot = nullptr;
  // A key of the program's own for the look-up at the pointer (X11); null: none is offered.
  ui::IKeyGrab* pointerKey = nullptr;
  // Makes the frame for MDict articles (ui::LoadArticleView); null: they go into the entry
  // page like the others.
  std::function<std::unique_ptr<ui::TArticleView>(QWidget*, ui::TResourceLoader, ui::TLinkHandler)>
      articleViews;
  // The look-up the window draws; null: one of its own.
  lookup::TLookup* lookup = nullptr;
};
