#pragma once

// The look-up at the pointer on a key of the program's own (X11): a check item in the menu of
// the 划词翻译 button, off until the learner turns it on; the key is kept in settings.ini
// (PointerKey/Key, changed there) and whether it is on beside it (PointerKey/Enabled).

#include <QObject>
#include <QString>
#include <functional>

class QAction;
class QMenu;
class QToolButton;

namespace ui {
class IDialogs;
class IKeyGrab;
}  // namespace ui

namespace app {

// The menu of button, made the first time: a click still switches the popup; holding the button
// or the right button opens it.
QMenu& ToolMenu(QToolButton& button);

class TPointerKey : public QObject {
  Q_OBJECT
 public:
  // The key when settings.ini names none.
  static const QString kDefaultKey;

  // lookUp is called when the key is pressed; takes the key up at once where it was on.
  TPointerKey(QToolButton& button, ui::IKeyGrab& grab, ui::IDialogs& dialogs, QString settingsFile,
              std::function<void()> lookUp, QObject* parent);
  ~TPointerKey() override;

  QAction* Action = nullptr;

 private:
  void Chosen(bool on);
  // Grabs key; asked: the learner chose it now (a refusal is told in a message box).
  bool TakeUp(const QString& key, bool asked);
  QString Key() const;

  ui::IKeyGrab& grab_;
  ui::IDialogs& dialogs_;
  const QString settingsFile_;
};

}  // namespace app
