#include <QGroupBox>
#include <QPalette>

#include "app/Site.h"
#include "app/lexora.h"
#include "ui/Appearance.h"
#include "ui/Controls.h"
#include "ui/Gbk.h"

void Tflexora::shownr(const std::string& statement) { Draw(look_->Show(statement)); }

void Tflexora::ShowEntry(lookup::TEntryShown& entry) {
  // A lone "&" in a group box title marks a shortcut and is not drawn; "&&" draws one.
  QString caption = QStringLiteral("单词: ") + entry.title;
  GroupBox2->SetCaption(caption.replace(QLatin1Char('&'), QLatin1String("&&")));
  if (!entry.page) return;
  ShowPage(*entry.page, entry.userWords, std::move(entry.articles));
  ShowWordLink();
}

void Tflexora::ShowWordLink() {
  Label2->setVisible(true);
  static const QColor kNavy(0, 0, 128);
  static const QColor kRed(255, 0, 0);
  QPalette palette = Label2->palette();
  // In the dark scheme the label shows navy's twin.
  const bool navy = ui::LightTwin(palette.color(QPalette::WindowText)) == kNavy;
  palette.setColor(QPalette::WindowText, navy ? kRed : kNavy);
  Label2->setPalette(palette);
  // A headword is text even where it looks like markup.
  Label2->setTextFormat(Qt::PlainText);
  Label2->setText(QStringLiteral("联网查看单词:") + look_->Word());
  Label2->adjustSize();
}

void Tflexora::Label2Click() {
  services_.urls->Open(app::EntryPageAddress(look_->LookupState.CurrentWord));
}
