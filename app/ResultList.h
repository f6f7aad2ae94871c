#pragma once

// The result list of the main window and what a look-up draws through it, in this order: the
// suggestions under the search box, the list's rows, the entry chosen, the warning that nothing
// was found; what ended the look-up is raised last.

#include <QStringList>
#include <functional>
#include <string>

#include "lookup/Lookup.h"

class QWidget;

namespace search {
struct TSearchStatement;
}
namespace ui {
class IDialogs;
class TClientDataSet;
class TDBGridEh;
}  // namespace ui

namespace app {

class TEntryPage;

class TResultList {
 public:
  // The rows live in data, shown by grid; cover is drawn over the list by another search and
  // goes when the list fills (null: none).
  struct TWidgets {
    ui::TClientDataSet& data;
    ui::TDBGridEh& grid;
    QWidget* cover = nullptr;
  };
  // The suggestions under the search box ("did you mean"), offered and closed.
  struct TSuggestions {
    std::function<void(const QStringList& words)> offer;
    std::function<void()> close;
  };

  TResultList(TWidgets widgets, lookup::TLookup& look, ui::IDialogs& dialogs, TEntryPage& entry,
              TSuggestions suggestions);

  // Fills the list from statement and shows its entry (mode lookup::kSilent or kTell).
  void Fill(const search::TSearchStatement& statement, int mode);
  // Draws what a look-up changed; mode as Fill's.
  void Draw(lookup::TLookedUp result, int mode = lookup::kSilent);
  // The warning that nothing was found, in mode kTell only.
  void NoRows(int mode);
  // The row under the grid's cursor was clicked: its entry.
  void RowClicked();

 private:
  // The list's rows: the user's headwords offered first (typing), then the rows found.
  void FillRows(lookup::TListRows rows);

  TWidgets widgets_;
  lookup::TLookup& look_;
  ui::IDialogs& dialogs_;
  TEntryPage& entry_;
  TSuggestions suggestions_;
};

}  // namespace app
