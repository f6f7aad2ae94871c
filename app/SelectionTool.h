#pragma once

// The selection popup's button on the tool bar (划词翻译): on, a text selected in another
// program is looked up in the popup. Its menu binds the desktop's key for the look-up of the
// selection, and our own for the word under the pointer. The popup is made when first needed.

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QAction;
class QToolBar;
class QToolButton;
class QWidget;
struct TServices;

namespace lookup {
class TLookup;
}

namespace app {

class TErrorHandler;
class TPointerKey;
class TSelectionPopup;

class TSelectionTool : public QObject {
  Q_OBJECT
 public:
  struct TLinks {
    // The popup's "在主窗口中查看".
    std::function<void(const QString& text)> showInMain;
    // The key of the look-up under the pointer was pressed.
    std::function<void()> atPointer;
    // Fits the popup just made to the window: its zoom, the user's dictionaries, recordings.
    std::function<void(TSelectionPopup& popup)> fitPopup;
  };

  // The button goes on toolBar; window is the one the desktop's key dialog belongs to;
  // shortcutAction is where the menu item of the desktop's key is kept once it is offered.
  TSelectionTool(QWidget& window, QToolBar& toolBar, QAction*& shortcutAction,
                 const TServices& services, const TErrorHandler& errors, lookup::TLookup& look,
                 TLinks links);
  ~TSelectionTool() override;

  QToolButton* Button() const { return button_; }
  TSelectionPopup* Popup() const { return popup_.get(); }
  TSelectionPopup& MakePopup();

  // The button clicked: the popup on or off, kept in the settings file.
  void Toggle();
  // A change of the primary selection made by another program.
  void SelectionChanged(const QString& selection);
  // The selection of now in the popup, whether or not the button is on.
  void LookUpSelection();
  // The menu item of the desktop's key chosen: on asks the desktop to bind the key, off lets
  // it go.
  void ShortcutChosen(bool on);

 private:
  void OfferShortcut();
  // asked: the user chose it now; otherwise it is the setting of an earlier run.
  void TakeUpShortcut(bool asked);

  QWidget& window_;
  QAction*& shortcutAction_;
  const TServices& services_;
  const TErrorHandler& errors_;
  lookup::TLookup& look_;
  TLinks links_;
  QToolButton* button_ = nullptr;
  std::unique_ptr<TSelectionPopup> popup_;
  // The item of the key of our own for the look-up at the pointer (X11).
  TPointerKey* pointerKey_ = nullptr;
};

}  // namespace app
