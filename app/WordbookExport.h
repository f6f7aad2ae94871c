#pragma once

// The wordbook's export: the cards and what the user's dictionaries add to them, written to a
// file as Anki's text import or a CSV table reads them.

#include <QString>
#include <QStringList>
#include <atomic>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "entry/Card.h"
#include "shelf/CardExtras.h"
#include "shelf/Shelf.h"
#include "userdict/UserDictionary.h"

namespace app {

enum class TExportKind { Anki, Csv };

// What an export adds from the user's dictionaries; both off unless the user asks.
struct TExportChoices {
  bool sound = false;    // the recording, its file beside the export
  bool article = false;  // the first dictionary's article
};
struct TExportResult {
  std::size_t words = 0;
  std::size_t recordings = 0;  // files written into the media folder
  bool cancelled = false;      // stopped while reading the dictionaries; nothing written
};

// An export's input, read on the interface thread: reading the user's dictionaries for it needs
// neither the window nor the databases, so it may run on another thread.
struct TExportJob {
  TExportKind kind = TExportKind::Anki;
  QString file;
  TExportChoices choices;
  std::vector<entry::TCard> cards;
  QStringList added;               // the day each word was saved
  std::vector<std::string> words;  // as the dictionaries are asked for them
  shelf::TExtrasRequest request;
  std::vector<QString> dictionaries;  // the user's enabled ones that are open, in their order
  shelf::TOpener opener;
  userdict::TOpenOptions options;
  std::atomic<bool> stop{false};  // the user stopped it

  bool WantsExtras() const { return choices.sound || choices.article; }
};

using TExtras = std::optional<std::vector<shelf::TCardExtras>>;

// The extras of the job's words from its dictionaries; nothing when the job was stopped.
// progress(n) follows each word. Any thread.
TExtras ReadExtras(const TExportJob& job, const std::function<void(std::size_t)>& progress);

// Writes the job's cards into its file with the extras read() gives (which raises what their
// reading raised; nothing: the export was stopped, and nothing is written). Raises
// ui::EPlatformError with the reason when it cannot, leaving no partial file.
TExportResult WriteExport(TExportJob& job, const std::function<TExtras()>& read);

}  // namespace app
