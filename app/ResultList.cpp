#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "app/lexora.h"
#include "search/IndexedQuery.h"
#include "search/ListFill.h"
#include "search/Query.h"
#include "shelf/Shelf.h"
#include "store/StoreTable.h"
#include "store/gob.h"
#include "ui/DataGrid.h"
#include "ui/Gbk.h"

namespace {

// Headwords of each user's dictionary offered for a typed text that only they have: enough
// to fill the list a few times over; more letters narrow them.
constexpr std::size_t kOfferedPerDictionary = 100;

// The smallest row limit of the typing statements: a list this long may have cut off the
// word typed.
constexpr std::size_t kShortestLimit = 800;

}  // namespace

void Tflexora::showxx(const std::string& statement, int mode) {
  showxx(search::WrittenStatement(statement), mode);
}

void Tflexora::showxx(const search::TSearchStatement& statement, int mode) {
  TSQLiteDatabase index(IndexStoreName, IndexStoreKey);
  // The same rows in the same order, through the store's indexes where it has them. Every
  // row is read before the list is touched, so a failing read leaves it as it was.
  const std::vector<search::TFoundRow> rows = search::FindRows(index, statement);
  // Typing also offers the headwords of the user's dictionaries (the start-up listing has no
  // search term).
  const bool typing = mode == 1 && !LookupState.SearchTerm.empty() && shelf_->HasOpen();
  if (rows.empty()) {
    if (mode == 1) {
      std::vector<shelf::TOffered> offered;
      if (typing) {
        offered = shelf_->Starting(ui::FromGbk(LookupState.SearchTerm).toStdString(),
                                   kOfferedPerDictionary);
      }
      if (!offered.empty()) {
        // The list is theirs now; our suggestions would cover it.
        CloseSuggestions();
        FillList(std::move(offered), {}, {});
      } else {
        OfferSuggestions(index);
      }
      // Typed or handed in, a word only the user's dictionaries have shows their articles.
      ShowUserOnly(LookupState.SearchTerm);
    }
    showeno(mode);
    return;
  }
  CloseSuggestions();
  search::TListFill fill = search::BuildListFill(rows, LookupState.SearchTerm);

  // A headword of the user's dictionaries written exactly as typed, which ours lacks, leads
  // the list, and its articles are the page.
  std::optional<shelf::TOffered> theirs;
  if (typing && !fill.exact) {
    const std::string term = ui::FromGbk(LookupState.SearchTerm).toStdString();
    theirs = shelf_->Headword(term);
    // The rows may have been cut off before ours.
    if (theirs && rows.size() >= kShortestLimit &&
        !search::FindRows(index,
                          search::QuickSearch(search::TQuickMode::Exact, LookupState.SearchTerm))
             .empty()) {
      theirs.reset();
    }
  }
  std::vector<shelf::TOffered> offered;
  if (theirs) offered.push_back(std::move(*theirs));
  FillList(std::move(offered), std::move(fill.ids), std::move(fill.words));

  if (!offered_.empty() && ShowUserOnly(LookupState.SearchTerm, offered_.front())) return;
  // The entry is part of this look-up: its word comes from the same connection.
  shownr(search::EntryStatement(fill.entryId), index);
}

void Tflexora::FillList(std::vector<shelf::TOffered> offered, std::vector<std::string> ids,
                        std::vector<std::string> words) {
  std::vector<std::string> values;
  values.reserve(2 * (offered.size() + ids.size()));
  std::vector<ui::TClientDataSet::TMarked> marked;
  std::vector<std::string> headwords;
  marked.reserve(offered.size());
  headwords.reserve(offered.size());
  for (shelf::TOffered& o : offered) {
    // No id of ours: a click on it finds the row among the offered ones. The headword is
    // shown as the file writes it, whether GBK holds its characters or not.
    const QString text = QLatin1Char(' ') + QString::fromStdString(o.headword);
    values.emplace_back();
    values.push_back(ui::ToGbk(text));
    marked.push_back({text, std::move(o.mark)});
    headwords.push_back(std::move(o.headword));
  }
  for (std::size_t i = 0; i < ids.size(); ++i) {
    values.push_back(std::move(ids[i]));
    values.push_back(std::move(words[i]));
  }
  offered_ = std::move(headwords);
  ClientDataSet1->RebuildFlat({{"id", search::kIdWidth}, {ui::Gbk("单词"), search::kWordWidth}},
                              std::move(values), std::move(marked));
  ClientDataSet1->First();
  DBGridEh1->setColumnHidden(0, true);
}

void Tflexora::showeno(int mode) {
  if (mode != 2) return;
  services_.dialogs->MessageDlg(ui::Gbk("没有检索结果,请检查输入内容是否有误?"),
                                ui::DialogType::Warning, ui::DialogButtons::OK);
}

void Tflexora::DBGridEh1CellClick() {
  // The id sits in the grid's first column, hidden or not.
  if (ClientDataSet1->FieldCount() == 0 || ClientDataSet1->RecNo() < 0) return;
  const int row = ClientDataSet1->RecNo();
  if (static_cast<std::size_t>(row) < offered_.size()) {
    // A headword of the user's dictionaries: their articles, unless already on show.
    const std::string& word = offered_[static_cast<std::size_t>(row)];
    const std::string wordGbk = ui::ToGbk(QString::fromStdString(word));
    if (LookupState.CurrentEntryId.empty() && LookupState.CurrentWord == wordGbk) return;
    ShowUserOnly(wordGbk, word);
    return;
  }
  const std::string id = ClientDataSet1->Value(row, 0);
  if (id == LookupState.CurrentEntryId) return;
  shownr(search::EntryStatement(id));
}
