#pragma once

// The "did you mean" list under the search box: a child of the main window, never a window
// of its own, that takes no focus, so typing goes on in the box while it is shown. The box's
// Up, Down, Enter and Esc keys steer it while it is open.

#include <QFrame>
#include <QString>
#include <QStringList>
#include <functional>

class QLabel;
class QLineEdit;
class QListWidget;

namespace app {

class TSuggestionList : public QFrame {
  Q_OBJECT

 public:
  // pick: called with the word chosen (Enter or a click), after the list is closed.
  TSuggestionList(QWidget* window, QLineEdit* box, std::function<void(const QString&)> pick);

  // Opens the list under the box with words (the first one current); closes it when empty.
  void Offer(const QStringList& words);
  QStringList Words() const;
  int CurrentRow() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Pick(int row);

  QLineEdit* box_;
  QLabel* header_;
  QListWidget* list_;
  std::function<void(const QString&)> pick_;
  QString offeredFor_;  // the box's text the list was opened for
};

}  // namespace app
