#include <QPushButton>
#include <QRadioButton>
#include <utility>

#include "app/lexora.h"
#include "ui/Controls.h"

void Tflexora::Edit1Change() { Draw(look_->Typed(Edit1->text()), lookup::kSilent); }

void Tflexora::Edit1Click() {
  // The prompt goes with the first click; the change it makes finds an empty text.
  if (Edit1->text() == QStringLiteral("请输入英语或汉字")) Edit1->setText(QString());
}

void Tflexora::esoKeyPress(char& Key) {
  if (Key == '\r') Button1->click();
}

void Tflexora::Button1Click() {
  const std::pair<QRadioButton*, search::TQuickMode> modes[] = {{r1, search::TQuickMode::WordStart},
                                                                {r2, search::TQuickMode::WordEnd},
                                                                {r3, search::TQuickMode::Fuzzy},
                                                                {r4, search::TQuickMode::Exact}};
  for (const auto& [button, mode] : modes) {
    if (button->isChecked()) return Draw(look_->Quick(eso->text(), mode), lookup::kTell);
  }
  // No mode chosen: the search term is set all the same.
  Draw(look_->Quick(eso->text(), std::nullopt), lookup::kTell);
}
