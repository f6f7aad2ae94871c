#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QPointer>
#include <QSettings>
#include <QToolBar>
#include <QToolButton>

#include "app/Images.h"
#include "app/PointerKey.h"
#include "app/RecordingPlayer.h"
#include "app/SelectionPopup.h"
#include "app/lexora.h"
#include "desktop/GlobalShortcut.h"
#include "desktop/SelectionWatch.h"
#include "shelf/Shelf.h"
#include "ui/Accessible.h"
#include "ui/EmbeddedWB.h"
#include "ui/Gbk.h"
#include "ui/PageZoom.h"

namespace {

const QString kPopupKey = QStringLiteral("SelectionPopup/Enabled");
const QString kShortcutKey = QStringLiteral("SelectionPopup/GlobalShortcut");

void SaveSetting(const QString& file, const QString& key, bool on) {
  if (file.isEmpty()) return;
  QSettings settings(file, QSettings::IniFormat);
  settings.setValue(key, on);
  settings.sync();
  if (settings.status() != QSettings::NoError) {
    throw ui::EPlatformError(QStringLiteral("Cannot write the settings file \"") + file +
                             QLatin1Char('"'));
  }
}

bool Setting(const QString& file, const QString& key) {
  return !file.isEmpty() && QSettings(file, QSettings::IniFormat).value(key, false).toBool();
}

// The key of the look-up at the pointer, where the desktop bound it with the selection's.
std::string PointerKeySentence(const ui::TGlobalShortcut::TBinding& binding) {
  const QString trigger = binding.others.value(QLatin1String(ui::kPointerKeyId));
  if (trigger.isEmpty()) return {};
  return ui::Gbk("\n把指针停在一个词上按 ") + ui::ToGbk(trigger) + ui::Gbk("，查的是指针下的词。");
}

}  // namespace

void Tflexora::BuildSelectionTool() {
  // The sixth place of the tool bar, after speak, copy, back, forward and the word book.
  ToolButton6 = AddToolButton(app::SelectionImage(), QStringLiteral("划词翻译"), 115);
  ToolButton6->setCheckable(true);
  if (!services_.settingsFile.isEmpty()) {
    ToolButton6->setChecked(
        QSettings(services_.settingsFile, QSettings::IniFormat).value(kPopupKey, false).toBool());
  }
  if (services_.shortcut != nullptr) {
    connect(services_.shortcut, &ui::TGlobalShortcut::Activated, this,
            [this] { errors_.Run([this] { LookUpSelection(); }); });
    connect(services_.shortcut, &ui::TGlobalShortcut::OtherActivated, this,
            [this](const QString& id) {
              if (id == QLatin1String(ui::kPointerKeyId))
                errors_.Run([this] { LookUpAtPointer(); });
            });
    services_.shortcut->Probe([window = QPointer<Tflexora>(this)](bool offered) {
      if (window && offered) window->errors_.Run([&] { window->OfferShortcut(); });
    });
  }
  if (services_.pointerKey != nullptr) {
    pointerKey_ = new app::TPointerKey(
        *ToolButton6, *services_.pointerKey, *services_.dialogs, services_.settingsFile,
        [this] { errors_.Run([this] { LookUpAtPointer(); }); }, this);
  }
  if (services_.selection == nullptr) return;
  connect(services_.selection, &ui::TSelectionWatch::Changed, this, [this](const QString& text) {
    // One the popup waits for (the look-up key) is the popup's to show, once.
    if (popup_ && popup_->Awaiting()) return;
    // A selection made inside the program itself is the user's own, not one to look up.
    const QClipboard* clipboard = QGuiApplication::clipboard();
    if (ToolButton6->isChecked() && (clipboard == nullptr || !clipboard->ownsSelection())) {
      SelectionChanged(text);
    }
  });
}

void Tflexora::ToolButton6Click() {
  if (!ToolButton6->isChecked() && popup_) popup_->hide();
  SaveSetting(services_.settingsFile, kPopupKey, ToolButton6->isChecked());
}

void Tflexora::OfferShortcut() {
  if (ShortcutAction != nullptr) return;
  // Only where the desktop can bind it: elsewhere the button stays as it was.
  ShortcutAction = app::ToolMenu(*ToolButton6).addAction(QStringLiteral("用快捷键查选中的词"));
  ShortcutAction->setObjectName(QStringLiteral("ShortcutAction"));
  ShortcutAction->setCheckable(true);
  connect(ShortcutAction, &QAction::triggered, this,
          [this](bool on) { errors_.Run([&] { ShortcutActionClick(on); }); });
  if (Setting(services_.settingsFile, kShortcutKey)) TakeUpShortcut(false);
}

void Tflexora::ShortcutActionClick(bool on) {
  if (!on) {
    services_.shortcut->Release();
    SaveSetting(services_.settingsFile, kShortcutKey, false);
    return;
  }
  // On once the desktop has bound it; not to be chosen again while it asks.
  ShortcutAction->setChecked(false);
  TakeUpShortcut(true);
}

void Tflexora::TakeUpShortcut(bool asked) {
  ShortcutAction->setEnabled(false);
  services_.shortcut->Bind(this, [window = QPointer<Tflexora>(this),
                                  asked](const ui::TGlobalShortcut::TBinding& binding) {
    if (!window) return;
    window->errors_.Run([&] {
      using TAnswer = ui::TGlobalShortcut::TBinding::TAnswer;
      window->ShortcutAction->setEnabled(true);
      const bool bound = binding.answer == TAnswer::Bound;
      window->ShortcutAction->setChecked(bound);
      if (!bound) window->services_.shortcut->Release();
      // A key the desktop no longer binds turns the setting off: the next start does not ask.
      if (asked || !bound) SaveSetting(window->services_.settingsFile, kShortcutKey, bound);
      ui::IDialogs& dialogs = *window->services_.dialogs;
      if (bound) {
        if (!asked) return;
        dialogs.MessageDlg(
            binding.trigger.isEmpty()
                ? ui::Gbk("查词快捷键已设好，但桌面没有说是哪个键：请在桌面的快捷键设置里查看或"
                          "选定。")
                : ui::Gbk("查词快捷键已设好：") + ui::ToGbk(binding.trigger) +
                      ui::Gbk("。在任何程序里选中文字后按这个键，弹窗就会显示它的词条。") +
                      PointerKeySentence(binding),
            ui::DialogType::Information, ui::DialogButtons::OK);
        return;
      }
      dialogs.MessageDlg(binding.answer == TAnswer::Declined
                             ? ui::Gbk("查词快捷键没有设好：桌面的对话框被取消了。")
                             : ui::Gbk("查词快捷键没有设好：") +
                                   (binding.why.isEmpty() ? ui::Gbk("桌面没有绑定这个键。")
                                                          : ui::ToGbk(binding.why)),
                         ui::DialogType::Warning, ui::DialogButtons::OK);
    });
  });
}

void Tflexora::SelectionChanged(const QString& selection) {
  if (!ToolButton6->isChecked()) return;
  MakePopup().SelectionChanged(selection);
}

void Tflexora::LookUpSelection() {
  if (services_.selection == nullptr) return;
  if (services_.selection->WantsFocus()) {
    MakePopup().AwaitSelection(*services_.selection);
    return;
  }
  services_.selection->Read([window = QPointer<Tflexora>(this)](const QString& text) {
    if (window) window->MakePopup().SelectionAsked(text);
  });
}

app::TSelectionPopup& Tflexora::MakePopup() {
  if (!popup_) {
    popup_ = std::make_unique<app::TSelectionPopup>(
        services_, errors_, *look_, [this](const QString& text) { LookUpHandedIn(text); });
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
