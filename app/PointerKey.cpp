/*
 * Offers a checkable item in a tool button's menu that grabs a global key, read from settings.ini,
 * to look up the word under the pointer. The constructor wires the grab to the look-up and
 * silently retakes the key when the setting was on. Chosen takes or releases the key when the user
 * ticks the item, explains in a warning box when the grab fails, and records the choice in the
 * file.
 */
#include "app/PointerKey.h"

#include <QAction>
#include <QMenu>
#include <QSettings>
#include <QToolButton>
#include <utility>

#include "desktop/X11Key.h"
#include "ui/Gbk.h"
#include "ui/Ports.h"

namespace app {

namespace {

const QString kEnabledKey = QStringLiteral("PointerKey/Enabled");
const QString kKeyKey = QStringLiteral("PointerKey/Key");

}  // namespace

const QString TPointerKey::kDefaultKey = QStringLiteral("Ctrl+Alt+E");

// A menu the button already has is reused; a new one opens on a long press (DelayedPopup) and on a
// right click.
QMenu& ToolMenu(QToolButton& button) {
  if (button.menu() != nullptr) return *button.menu();
  auto* menu = new QMenu(&button);
  button.setMenu(menu);
  button.setPopupMode(QToolButton::DelayedPopup);
  button.setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(&button, &QWidget::customContextMenuRequested, menu,
                   [&button, menu](const QPoint& at) { menu->popup(button.mapToGlobal(at)); });
  return *menu;
}

TPointerKey::TPointerKey(QToolButton& button, ui::IKeyGrab& grab, ui::IDialogs& dialogs,
                         QString settingsFile, std::function<void()> lookUp, QObject* parent)
    : QObject(parent), grab_(grab), dialogs_(dialogs), settingsFile_(std::move(settingsFile)) {
  grab_.pressed = std::move(lookUp);
  QString key = kDefaultKey;
  bool on = false;
  if (!settingsFile_.isEmpty()) {
    const QSettings settings(settingsFile_, QSettings::IniFormat);
    key = settings.value(kKeyKey, kDefaultKey).toString();
    on = settings.value(kEnabledKey, false).toBool();
  }
  // The label shows the key as read now; a later change to the file does not show up in it.
  Action = ToolMenu(button).addAction(QStringLiteral("用快捷键查指针下的词（%1）").arg(key));
  Action->setObjectName(QStringLiteral("PointerKeyAction"));
  Action->setCheckable(true);
  // setChecked below does not emit triggered, so Chosen does not run at construction and no box
  // appears.
  connect(Action, &QAction::triggered, this, &TPointerKey::Chosen);
  // A key another program took since is left to it: the item stays off, the setting on.
  Action->setChecked(on && TakeUp(key, false));
}

TPointerKey::~TPointerKey() {
  grab_.Release();
  grab_.pressed = nullptr;
}

QString TPointerKey::Key() const {
  if (settingsFile_.isEmpty()) return kDefaultKey;
  return QSettings(settingsFile_, QSettings::IniFormat).value(kKeyKey, kDefaultKey).toString();
}

void TPointerKey::Chosen(bool on) {
  // The key as settings.ini says now: the learner may have changed it since.
  if (on && !TakeUp(Key(), true)) {
    // A failed grab unticks the item and leaves the settings file as it was.
    Action->setChecked(false);
    return;
  }
  if (!on) grab_.Release();
  if (settingsFile_.isEmpty()) return;
  QSettings settings(settingsFile_, QSettings::IniFormat);
  settings.setValue(kEnabledKey, on);
  // Written out, so that the learner finds the line to change.
  if (!settings.contains(kKeyKey)) settings.setValue(kKeyKey, kDefaultKey);
}

bool TPointerKey::TakeUp(const QString& key, bool asked) {
  using TGrab = ui::IKeyGrab::TGrab;
  const TGrab answer = grab_.Grab(key);
  // When not asked, the answer is returned without a box.
  if (answer == TGrab::Grabbed || !asked) return answer == TGrab::Grabbed;
  QString why;
  switch (answer) {
    case TGrab::Held:
      why = QStringLiteral(
                "%1 已经被别的程序占用了。请关掉那个程序的这个快捷键，或者在 settings.ini 的 "
                "[PointerKey] 里把 Key 改成另一个键（例如 Ctrl+Alt+Q），再勾选一次。")
                .arg(key);
      break;
    case TGrab::Invalid:
      why = QStringLiteral(
                "settings.ini 里的快捷键“%1”用不了：要写成 Ctrl、Alt 或 Meta 加一个字母、数字或 "
                "F1–F12，例如 Ctrl+Alt+E。")
                .arg(key);
      break;
    // Any other answer gets the message about X11 desktops.
    default:
      why = QStringLiteral("只有 X11 桌面能这样设快捷键。");
      break;
  }
  dialogs_.MessageDlg(ui::ToGbk(QStringLiteral("查指针下的词的快捷键没有设好：") + why),
                      ui::DialogType::Warning, ui::DialogButtons::OK);
  return false;
}

}  // namespace app
