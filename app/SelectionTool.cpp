#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <QSettings>
#include <QToolBar>
#include <QToolButton>

#include "app/Images.h"
#include "app/RecordingPlayer.h"
#include "app/SelectionPopup.h"
#include "app/lexora.h"
#include "shelf/Shelf.h"
#include "ui/Accessible.h"
#include "ui/EmbeddedWB.h"
#include "ui/Gbk.h"
#include "ui/PageZoom.h"
#include "ui/SelectionWatch.h"

namespace {

const QString kPopupKey = QStringLiteral("SelectionPopup/Enabled");

}  // namespace

void Tflexora::BuildSelectionTool() {
  // The sixth place of the tool bar, after speak, copy, back, forward and the word book.
  ToolButton6 = AddToolButton(app::SelectionImage(), QStringLiteral("划词翻译"), 115);
  ToolButton6->setCheckable(true);
  if (!services_.settingsFile.isEmpty()) {
    ToolButton6->setChecked(
        QSettings(services_.settingsFile, QSettings::IniFormat).value(kPopupKey, false).toBool());
  }
  if (services_.selection == nullptr) return;
  connect(services_.selection, &ui::TSelectionWatch::Changed, this, [this](const QString& text) {
    // A selection made inside the program itself is the user's own, not one to look up.
    const QClipboard* clipboard = QGuiApplication::clipboard();
    if (ToolButton6->isChecked() && (clipboard == nullptr || !clipboard->ownsSelection())) {
      SelectionChanged(text);
    }
  });
}

void Tflexora::ToolButton6Click() {
  if (!ToolButton6->isChecked() && popup_) popup_->hide();
  if (services_.settingsFile.isEmpty()) return;
  QSettings settings(services_.settingsFile, QSettings::IniFormat);
  settings.setValue(kPopupKey, ToolButton6->isChecked());
  settings.sync();
  if (settings.status() != QSettings::NoError) {
    throw ui::EPlatformError("Cannot write the settings file \"" +
                             ui::ToGbk(services_.settingsFile) + "\"");
  }
}

void Tflexora::SelectionChanged(const QString& selection) {
  if (!ToolButton6->isChecked()) return;
  MakePopup().SelectionChanged(selection);
}

void Tflexora::LookUpSelection() {
  if (services_.selection == nullptr) return;
  services_.selection->Read([window = QPointer<Tflexora>(this)](const QString& text) {
    if (window) window->MakePopup().SelectionAsked(text);
  });
}

app::TSelectionPopup& Tflexora::MakePopup() {
  if (!popup_) {
    popup_ = std::make_unique<app::TSelectionPopup>(
        services_, errors_, [this](const QString& text) { LookUpHandedIn(text); });
    // The popup reads at the main window's zoom, and its keys change it there too.
    popup_->View->FollowZoom(PageZoom);
    popup_->UserParts = [this](const std::string& title, const std::string& text) {
      return PopupUserParts(title, text);
    };
    popup_->ArrivedUserParts = [this](std::uint64_t pending, const std::string& title) {
      return PopupPartsOf(shelf_->Arrival(pending), title);
    };
    // Its failures are told in the popup, where the reader is, not in this window.
    popup_->PlaySound = [this, popup = QPointer<app::TSelectionPopup>(popup_.get())](
                            int source, const QString& name) {
      return recordings_->Play(source, name, [popup](const QString& why) {
        if (popup) popup->ShowSoundFailure(why);
      });
    };
    popup_->View->Resources = EmbeddedWB1->Resources;
    ui::AddZoomKeys(*popup_, *PageZoom);
    ui::NameControls(*popup_);
  }
  return *popup_;
}
