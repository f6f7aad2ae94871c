#include <utility>
#include <vector>

#include "app/FullText.h"
#include "app/lexora.h"
#include "search/ListFill.h"
#include "search/Query.h"
#include "ui/DataGrid.h"
#include "ui/Gbk.h"

void Tflexora::showxx(const std::string& statement, int mode) {
  showxx(search::WrittenStatement(statement), mode);
}

void Tflexora::showxx(const search::TSearchStatement& statement, int mode) {
  Draw(look_->Fill(statement, mode), mode);
}

void Tflexora::Draw(lookup::TLookedUp result, int mode) {
  if (result.emptyQuery) {
    services_.dialogs->MessageDlg(ui::Gbk("请输入要查询的内容?"), ui::DialogType::Warning,
                                  ui::DialogButtons::OK);
    return;
  }
  if (result.suggest == lookup::TSuggest::Close) CloseSuggestions();
  if (result.list) FillList(std::move(*result.list));
  if (result.suggest == lookup::TSuggest::Offer) OfferSuggestions(result.suggestions);
  if (result.entry) ShowEntry(*result.entry);
  if (result.ran && !result.rowsFound) showeno(mode);
  if (result.failure) std::rethrow_exception(result.failure);
}

void Tflexora::FillList(lookup::TListRows rows) {
  // A 全文 list drawn over it goes.
  if (FullTextList != nullptr) FullTextList->hide();
  std::vector<std::string> values;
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
  ClientDataSet1->RebuildFlat({{"id", search::kIdWidth}, {ui::Gbk("单词"), search::kWordWidth}},
                              std::move(values), std::move(marked),
                              {rows.restCount, std::move(rows.rest)});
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
  Draw(look_->Chosen(row, ClientDataSet1->Value(row, 0)));
}
