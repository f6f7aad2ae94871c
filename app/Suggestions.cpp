// "Did you mean": what the search box offers when typing finds no row.

#include <QStringList>

#include "app/SuggestionList.h"
#include "app/lexora.h"
#include "search/Suggest.h"
#include "ui/Controls.h"
#include "ui/Gbk.h"

void Tflexora::OfferSuggestions(TSQLiteDatabase& index) {
  QStringList words;
  for (const auto& w : search::FindSuggestions(index, LookupState.SearchTerm)) {
    words << ui::FromGbk(w);
  }
  if (SuggestionList1 == nullptr) {
    if (words.isEmpty()) return;
    // Made on first use, after the box's own handler is wired: that one runs first.
    SuggestionList1 = new app::TSuggestionList(
        this, Edit1, [this](const QString& word) { Edit1->setText(word); });
  }
  SuggestionList1->Offer(words);
}

void Tflexora::CloseSuggestions() {
  if (SuggestionList1 != nullptr) SuggestionList1->hide();
}
