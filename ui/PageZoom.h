#pragma once

// The zoom of the entry pages: one object that every entry view of the program follows
// (TEmbeddedWB::FollowZoom), remembered in the user's settings file.

#include <QObject>
#include <QString>
#include <array>
#include <optional>

class QKeyEvent;
class QWidget;

namespace ui {

class TPageZoom : public QObject {
  Q_OBJECT
 public:
  static constexpr std::array<int, 10> kSteps = {70, 80, 90, 100, 110, 125, 150, 175, 200, 250};

  // Starts at the zoom remembered in settingsFile (QSettings, INI format); an empty name
  // remembers nothing.
  explicit TPageZoom(QString settingsFile, QObject* parent = nullptr);

  int Percent() const { return percent_; }
  // The nearest step to percent; written to the settings file when it changes.
  void SetPercent(int percent);
  void ZoomIn() { Step(+1); }
  void ZoomOut() { Step(-1); }
  void Reset() { SetPercent(100); }
  // Moves by steps (negative: smaller), stopping at either end.
  void Step(int steps);

  // What a key does to the zoom: Ctrl+= and Ctrl++ one step in, Ctrl+- one out, Ctrl+0 back
  // to 100% (Shift and the keypad do not matter). Nothing for any other key.
  enum class TKeyAction { In, Out, Reset };
  static std::optional<TKeyAction> ActionOf(const QKeyEvent& event);
  // Does what the key asks; false when it is no zoom key.
  bool Apply(const QKeyEvent& event);

 signals:
  void Changed(int percent);

 private:
  QString settingsFile_;
  int percent_ = 100;
};

// The zoom keys as shortcuts of window: they work wherever the focus is inside it.
void AddZoomKeys(QWidget& window, TPageZoom& zoom);

}  // namespace ui
