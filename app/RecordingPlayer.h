#pragma once

// The recorded pronunciations of the user's dictionaries in the windows: the accent the user
// prefers (kept in the settings file), the recording the speak buttons play for a word, and
// playing a recording a dictionary holds. What cannot be played is told through Failed, never
// raised: a click on a loudspeaker must not bring up a box.

#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "shelf/RecordingChoice.h"

namespace shelf {
class TShelf;
}
namespace ui {
class ISoundPlayer;
}

namespace app {

class TRecordingPlayer : public QObject {
  Q_OBJECT
 public:
  // player null: nothing is ever played. settingsFile empty: the accent is not kept.
  TRecordingPlayer(const shelf::TShelf& shelf, ui::ISoundPlayer* player, QString settingsFile);
  ~TRecordingPlayer() override;

  shelf::TAccent Accent() const { return accent_; }
  void SetAccent(shelf::TAccent accent);

  // The recording the speak buttons play for word (UTF-8) among the articles found; none
  // without a player.
  std::optional<shelf::TRecording> For(const std::vector<shelf::TFound>& found,
                                       const std::string& word) const;
  // The speak buttons' hint for what they would play.
  static QString Hint(const std::optional<shelf::TRecording>& recording);

  // The recording of the entry on show, which the speak button plays; none: the voice speaks.
  const std::optional<shelf::TRecording>& Current() const { return current_; }
  void SetCurrent(std::optional<shelf::TRecording> recording) { current_ = std::move(recording); }

  // Stops what is playing and plays the resource name of dictionary source; false when it
  // could not be started (no player, no such dictionary or resource: Failed says which).
  // failed, when given, is told instead of Failed why this recording could not be played,
  // also when the player finds out later: the window that asked shows it.
  bool Play(int source, const QString& name,
            std::function<void(const QString& why)> failed = nullptr);
  void Stop();

  // Why a recording could not be played, in Chinese.
  std::function<void(const QString& why)> Failed;

 signals:
  void AccentChanged();

 private:
  void Fail(const QString& why);

  const shelf::TShelf& shelf_;
  ui::ISoundPlayer* player_;
  QString settingsFile_;
  shelf::TAccent accent_ = shelf::TAccent::British;
  std::optional<shelf::TRecording> current_;
  std::function<void(const QString& why)> failTo_;  // the last Play's own, if any
};

}  // namespace app
