/*
 * The tool bar's selection button and what it drives: it restores the button's on/off state from
 * the settings file, connects the desktop's key and the pointer key to their look-ups, and
 * forwards selection changes from other programs to a popup made on first use. The desktop's key
 * is offered in the button's menu only once a probe says the desktop can bind it, and a key kept
 * from an earlier run is asked for again at start without a dialog. Callbacks that can come after
 * the tool is gone hold a QPointer and then do nothing, and each handler runs under errors_.Run so
 * what it throws is shown.
 */
#include "app/SelectionTool.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QPointer>
#include <QSettings>
#include <QToolBar>
#include <QToolButton>

#include "app/Images.h"
#include "app/PointerKey.h"
#include "app/SelectionPopup.h"
#include "app/Services.h"
#include "app/ToolBar.h"
#include "desktop/GlobalShortcut.h"
#include "desktop/SelectionWatch.h"
#include "ui/Accessible.h"
#include "ui/Gbk.h"

namespace {

const QString kPopupKey = QStringLiteral("SelectionPopup/Enabled");
const QString kShortcutKey = QStringLiteral("SelectionPopup/GlobalShortcut");

// An empty file name means nothing is remembered, so nothing is written; a failed sync is thrown
// for the caller's error handler to show.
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

// False when there is no settings file or the key was never written.
bool Setting(const QString& file, const QString& key) {
  return !file.isEmpty() && QSettings(file, QSettings::IniFormat).value(key, false).toBool();
}

// The key of the look-up at the pointer, where the desktop bound it with the selection's.
std::string PointerKeySentence(const ui::TGlobalShortcut::TBinding& binding) {
  // others holds the triggers of the desktop's other bound keys by id; no trigger for the pointer
  // key means no sentence is added.
  const QString trigger = binding.others.value(QLatin1String(ui::kPointerKeyId));
  if (trigger.isEmpty()) return {};
  return ui::Gbk("\n把指针停在一个词上按 ") + ui::ToGbk(trigger) + ui::Gbk("，查的是指针下的词。");
}

}  // namespace

namespace app {

TSelectionTool::TSelectionTool(QWidget& window, QToolBar& toolBar, QAction*& shortcutAction,
                               const TServices& services, const TErrorHandler& errors,
                               lookup::TLookup& look, TLinks links)
    : window_(window),
      shortcutAction_(shortcutAction),
      services_(services),
      errors_(errors),
      look_(look),
      links_(std::move(links)) {
  // The sixth place of the tool bar, after speak, copy, back, forward and the word book.
  button_ = AddToolButton(toolBar, SelectionImage(), QStringLiteral("划词翻译"), 115);
  button_->setCheckable(true);
  // Without a settings file the button starts off.
  if (!services_.settingsFile.isEmpty()) {
    button_->setChecked(
        QSettings(services_.settingsFile, QSettings::IniFormat).value(kPopupKey, false).toBool());
  }
  if (services_.shortcut != nullptr) {
    connect(services_.shortcut, &ui::TGlobalShortcut::Activated, this,
            [this] { errors_.Run([this] { LookUpSelection(); }); });
    connect(services_.shortcut, &ui::TGlobalShortcut::OtherActivated, this,
            [this](const QString& id) {
              if (id == QLatin1String(ui::kPointerKeyId))
                errors_.Run([this] { links_.atPointer(); });
            });
    // The answer may come after this object is deleted, hence the QPointer.
    services_.shortcut->Probe([tool = QPointer<TSelectionTool>(this)](bool offered) {
      if (tool && offered) tool->errors_.Run([&] { tool->OfferShortcut(); });
    });
  }
  if (services_.pointerKey != nullptr) {
    pointerKey_ = new TPointerKey(
        *button_, *services_.pointerKey, *services_.dialogs, services_.settingsFile,
        [this] { errors_.Run([this] { links_.atPointer(); }); }, this);
  }
  if (services_.selection == nullptr) return;
  connect(services_.selection, &ui::TSelectionWatch::Changed, this, [this](const QString& text) {
    // One the popup waits for (the look-up key) is the popup's to show, once.
    if (popup_ && popup_->Awaiting()) return;
    // A selection made inside the program itself is the user's own, not one to look up.
    const QClipboard* clipboard = QGuiApplication::clipboard();
    // ownsSelection is true when this program set the selection itself; with no clipboard the
    // selection counts as another program's.
    if (button_->isChecked() && (clipboard == nullptr || !clipboard->ownsSelection())) {
      SelectionChanged(text);
    }
  });
}

TSelectionTool::~TSelectionTool() = default;

void TSelectionTool::Toggle() {
  // Turning the button on shows nothing; the popup comes with the next selection.
  if (!button_->isChecked() && popup_) popup_->hide();
  SaveSetting(services_.settingsFile, kPopupKey, button_->isChecked());
}

void TSelectionTool::OfferShortcut() {
  // shortcutAction_ refers to the caller's pointer, so a non-null one means the item was already
  // added and it is not added twice.
  if (shortcutAction_ != nullptr) return;
  // Only where the desktop can bind it: elsewhere the button stays as it was.
  shortcutAction_ = ToolMenu(*button_).addAction(QStringLiteral("用快捷键查选中的词"));
  shortcutAction_->setObjectName(QStringLiteral("ShortcutAction"));
  shortcutAction_->setCheckable(true);
  connect(shortcutAction_, &QAction::triggered, this,
          [this](bool on) { errors_.Run([&] { ShortcutChosen(on); }); });
  // A key chosen in an earlier run: asked is false, so success brings no dialog.
  if (Setting(services_.settingsFile, kShortcutKey)) TakeUpShortcut(false);
}

void TSelectionTool::ShortcutChosen(bool on) {
  if (!on) {
    // Off lets the desktop's binding go and keeps that choice for the next start.
    services_.shortcut->Release();
    SaveSetting(services_.settingsFile, kShortcutKey, false);
    return;
  }
  // On once the desktop has bound it; not to be chosen again while it asks.
  shortcutAction_->setChecked(false);
  TakeUpShortcut(true);
}

void TSelectionTool::TakeUpShortcut(bool asked) {
  // Disabled while the desktop asks; the answer enables it again.
  shortcutAction_->setEnabled(false);
  services_.shortcut->Bind(&window_, [tool = QPointer<TSelectionTool>(this),
                                      asked](const ui::TGlobalShortcut::TBinding& binding) {
    if (!tool) return;
    tool->errors_.Run([&] {
      using TAnswer = ui::TGlobalShortcut::TBinding::TAnswer;
      tool->shortcutAction_->setEnabled(true);
      const bool bound = binding.answer == TAnswer::Bound;
      tool->shortcutAction_->setChecked(bound);
      // A key the desktop did not bind is let go rather than kept half made.
      if (!bound) tool->services_.shortcut->Release();
      // A key the desktop no longer binds turns the setting off: the next start does not ask.
      if (asked || !bound) SaveSetting(tool->services_.settingsFile, kShortcutKey, bound);
      ui::IDialogs& dialogs = *tool->services_.dialogs;
      if (bound) {
        // The key of an earlier run comes back silently.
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
      // Declined means the desktop's dialog was cancelled; any other failure shows binding.why, or
      // a general sentence when the desktop gave none.
      dialogs.MessageDlg(binding.answer == TAnswer::Declined
                             ? ui::Gbk("查词快捷键没有设好：桌面的对话框被取消了。")
                             : ui::Gbk("查词快捷键没有设好：") +
                                   (binding.why.isEmpty() ? ui::Gbk("桌面没有绑定这个键。")
                                                          : ui::ToGbk(binding.why)),
                         ui::DialogType::Warning, ui::DialogButtons::OK);
    });
  });
}

void TSelectionTool::SelectionChanged(const QString& selection) {
  if (!button_->isChecked()) return;
  MakePopup().SelectionChanged(selection);
}

void TSelectionTool::LookUpSelection() {
  if (services_.selection == nullptr) return;
  // Where only a focused window is handed the selection, the popup must come up and take the focus
  // before it can be read.
  if (services_.selection->WantsFocus()) {
    MakePopup().AwaitSelection(*services_.selection);
    return;
  }
  // Read answers later; the popup is made only when the answer comes and the tool still exists.
  services_.selection->Read([tool = QPointer<TSelectionTool>(this)](const QString& text) {
    if (tool) tool->MakePopup().SelectionAsked(text);
  });
}

TSelectionPopup& TSelectionTool::MakePopup() {
  if (!popup_) {
    popup_ = std::make_unique<TSelectionPopup>(services_, errors_, look_, links_.showInMain);
    // The popup is fitted to the window once, when it is made; later changes reach it only through
    // what fitPopup set up.
    links_.fitPopup(*popup_);
    ui::NameControls(*popup_);
  }
  return *popup_;
}

}  // namespace app
