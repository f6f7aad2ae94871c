/*
 * Turns a look-up's result into what the main window shows. Fill runs a look-up for a search
 * statement and RowClicked runs one for the chosen row, and both hand the result to Draw. Draw
 * works through the result's parts in a fixed order: close the suggestions, fill the rows, offer
 * suggestions, show the entry, warn of no rows. A failure is rethrown only after all of that, so
 * what the look-up did produce is on screen before the exception leaves.
 */
#include "app/ResultList.h"

#include <QWidget>
#include <utility>
#include <vector>

#include "app/EntryPage.h"
#include "search/ListFill.h"
#include "search/Query.h"
#include "ui/DataGrid.h"
#include "ui/Gbk.h"
#include "ui/Ports.h"

namespace app {

TResultList::TResultList(TWidgets widgets, lookup::TLookup& look, ui::IDialogs& dialogs,
                         TEntryPage& entry, TSuggestions suggestions)
    : widgets_(widgets),
      look_(look),
      dialogs_(dialogs),
      entry_(entry),
      suggestions_(std::move(suggestions)) {}

void TResultList::Fill(const search::TSearchStatement& statement, int mode) {
  Draw(look_.Fill(statement, mode), mode);
}

void TResultList::Draw(lookup::TLookedUp result, int mode) {
  // An empty query only warns: nothing else in the result is drawn, and its failure is not raised.
  if (result.emptyQuery) {
    dialogs_.MessageDlg(ui::Gbk("请输入要查询的内容?"), ui::DialogType::Warning,
                        ui::DialogButtons::OK);
    return;
  }
  if (result.suggest == lookup::TSuggest::Close) suggestions_.close();
  if (result.list) FillRows(std::move(*result.list));
  if (result.suggest == lookup::TSuggest::Offer) suggestions_.offer(result.suggestions);
  if (result.entry) entry_.Show(*result.entry);
  if (result.ran && !result.rowsFound) NoRows(mode);
  if (result.failure) std::rethrow_exception(result.failure);
}

void TResultList::FillRows(lookup::TListRows rows) {
  // A 全文 list drawn over it goes.
  if (widgets_.cover != nullptr) widgets_.cover->hide();
  std::vector<std::string> values;
  // Each row takes two values, id then word, in the grid's column order. Offered rows get an empty
  // id. For example, 2 offered and 3 found rows make 10 values.
  values.reserve(2 * (rows.offered.size() + rows.ids.size()));
  std::vector<ui::TClientDataSet::TMarked> marked;
  marked.reserve(rows.offered.size());
  for (shelf::TOffered& o : rows.offered) {
    // No id of ours: a click on it finds the row among the offered ones. The headword is
    // shown as the file writes it, whether GBK holds its characters or not.
    const QString text = QLatin1Char(' ') + QString::fromStdString(o.headword);
    values.emplace_back();
    values.push_back(ui::ToGbk(text));
    marked.push_back({text, std::move(o.mark)});
  }
  for (std::size_t i = 0; i < rows.ids.size(); ++i) {
    values.push_back(std::move(rows.ids[i]));
    values.push_back(std::move(rows.words[i]));
  }
  widgets_.data.RebuildFlat({{"id", search::kIdWidth}, {ui::Gbk("单词"), search::kWordWidth}},
                            std::move(values), std::move(marked),
                            {rows.restCount, std::move(rows.rest)});
  widgets_.data.First();
  widgets_.grid.setColumnHidden(0, true);
}

void TResultList::NoRows(int mode) {
  // In kSilent mode an empty result shows no box.
  if (mode != lookup::kTell) return;
  dialogs_.MessageDlg(ui::Gbk("没有检索结果,请检查输入内容是否有误?"), ui::DialogType::Warning,
                      ui::DialogButtons::OK);
}

void TResultList::RowClicked() {
  // The id sits in the grid's first column, hidden or not.
  if (widgets_.data.FieldCount() == 0 || widgets_.data.RecNo() < 0) return;
  const int row = widgets_.data.RecNo();
  // Draw runs with its default mode, kSilent, so a click never brings up the no-rows warning.
  Draw(look_.Chosen(row, widgets_.data.Value(row, 0)));
}

}  // namespace app
