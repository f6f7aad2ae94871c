#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <filesystem>
#include <utility>

#include "app/FullText.h"
#include "app/lexora.h"
#include "shelf/Shelf.h"
#include "ui/Controls.h"
#include "ui/DataGrid.h"
#include "ui/EmbeddedWB.h"

namespace {

// The user's dictionaries are indexed once the window is up and the first look-ups are done.
constexpr int kIndexAfterStartMs = 3000;

}  // namespace

void Tflexora::Edit1Change() {
  fullText_->Typing();
  Draw(look_->Typed(Edit1->text()), lookup::kSilent);
}

void Tflexora::Edit1Click() {
  // The prompt goes with the first click; the change it makes finds an empty text.
  if (Edit1->text() == QStringLiteral("请输入英语或汉字")) Edit1->setText(QString());
}

void Tflexora::esoKeyPress(char& Key) {
  if (Key == '\r') Button1->click();
}

void Tflexora::Button1Click() {
  if (FullTextBox->isChecked()) return fullText_->Search(eso->text());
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

void Tflexora::SetUpFullText() {
  FullTextList = new app::TFullTextList(GroupBox1);
  FullTextList->setGeometry(DBGridEh1->geometry());
  FullTextList->hide();
  app::TFullText::TPlaces places{std::filesystem::current_path(), {}};
  if (!services_.cacheFolder.isEmpty())
    places.cache = std::filesystem::path(services_.cacheFolder.toStdString()) / "fulltext";
  fullText_ = std::make_unique<app::TFullText>(
      *look_, *shelf_, std::move(places), *services_.dialogs, *FullTextList,
      [this](lookup::TLookedUp result, const lookup::TFullTextRow& row) {
        Draw(std::move(result));
        // Our entry is brought to the block that matched.
        if (row.ours) app::ShowText(*EmbeddedWB1, row.text);
      });
  connect(FullTextBox, &QCheckBox::toggled, this, [this](bool on) {
    if (!on) return FullTextList->hide();
    errors_.Run([this] { fullText_->Library(); });
  });
  // The indexing of the dictionaries switched on starts in the background after start-up.
  QTimer::singleShot(kIndexAfterStartMs, fullText_.get(), [this] {
    const auto& items = shelf_->Items();
    if (services_.cacheFolder.isEmpty() ||
        std::none_of(items.begin(), items.end(), [](const auto& i) { return i.entry.enabled; }))
      return;
    errors_.Run([this] { fullText_->Library(); });
  });
}
