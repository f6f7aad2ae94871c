// "Did you mean": what the search box offers when typing finds no row.

#include "app/SuggestionList.h"
#include "app/lexora.h"
#include "ui/Controls.h"

void Tflexora::OfferSuggestions(const QStringList& words) {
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
