#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <QSettings>
#include <QToolBar>
#include <QToolButton>

#include "app/Images.h"
#include "app/Recordings.h"
#include "app/SelectionPopup.h"
#include "app/lexora.h"
#include "shelf/Shelf.h"
#include "ui/Accessible.h"
#include "ui/EmbeddedWB.h"
#include "ui/Gbk.h"
#include "ui/PageZoom.h"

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
  // A selection made inside the program itself is the user's own, not one to look up.
  if (QClipboard* clipboard = QGuiApplication::clipboard()) {
    connect(clipboard, &QClipboard::selectionChanged, this, [this, clipboard] {
      if (ToolButton6->isChecked() && !clipboard->ownsSelection()) {
        SelectionChanged(clipboard->text(QClipboard::Selection));
      }
    });
  }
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
  if (!popup_) {
    popup_ = std::make_unique<app::TSelectionPopup>(
        services_, errors_, [this](const QString& text) { LookUpHandedIn(text); });
    // The popup reads at the main window's zoom, and its keys change it there too.
    popup_->View->FollowZoom(PageZoom);
    popup_->UserParts = [this](const std::string& title, const std::string& text) {
      return PopupUserParts(title, text);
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
  popup_->SelectionChanged(selection);
}
