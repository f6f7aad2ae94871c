/*
 * Plays recorded pronunciations from the user's dictionaries through an optional sound player,
 * keeps the preferred accent in the settings file, and builds the speak buttons' hint. Every
 * failure, whether found during Play or reported later by the player, goes through Fail. Fail
 * sends it to the callback given to the last Play, or else to Failed. The player's Failed is
 * hooked to Fail here and unhooked on destruction.
 */
#include "app/RecordingPlayer.h"

#include <QByteArray>
#include <exception>

#include "app/ErrorHandler.h"
#include "shelf/AccentSetting.h"
#include "shelf/Shelf.h"
#include "ui/Ports.h"

namespace app {

TRecordingPlayer::TRecordingPlayer(const shelf::TShelf& shelf, ui::ISoundPlayer* player,
                                   QString settingsFile)
    : shelf_(shelf),
      player_(player),
      settingsFile_(std::move(settingsFile)),
      accent_(shelf::AccentSetting(settingsFile_)) {
  if (player_ != nullptr) player_->Failed = [this](const QString& why) { Fail(why); };
}

// The player outlives the windows.
TRecordingPlayer::~TRecordingPlayer() {
  if (player_ != nullptr) player_->Failed = nullptr;
}

void TRecordingPlayer::SetAccent(shelf::TAccent accent) {
  // An unchanged accent returns early: nothing is written to settings and AccentChanged is not
  // emitted.
  if (accent == accent_) return;
  accent_ = accent;
  shelf::SaveAccentSetting(settingsFile_, accent);
  emit AccentChanged();
}

std::optional<shelf::TRecording> TRecordingPlayer::For(const std::vector<shelf::TFound>& found,
                                                       const std::string& word) const {
  if (player_ == nullptr || found.empty()) return std::nullopt;
  return shelf::RecordingOf(found, word, accent_);
}

QString TRecordingPlayer::Hint(const std::optional<shelf::TRecording>& recording) {
  if (!recording) return QStringLiteral("朗读单词");
  QString hint = QStringLiteral("播放真人发音（") + recording->title;
  // A recording with no accent gets no suffix; American adds 美音, and any other accent adds 英音.
  if (recording->accent)
    hint += *recording->accent == shelf::TAccent::American ? QStringLiteral("，美音")
                                                           : QStringLiteral("，英音");
  return hint + QStringLiteral("）");
}

bool TRecordingPlayer::Play(int source, const QString& name,
                            std::function<void(const QString& why)> failed) {
  if (player_ == nullptr) return false;
  player_->Stop();
  // Set before anything can fail, so failures from this call, and later ones from the player,
  // reach this call's callback.
  failTo_ = std::move(failed);
  const userdict::TUserDictionary* dictionary = shelf_.Dictionary(source);
  std::optional<std::string> bytes;
  try {
    if (dictionary != nullptr) bytes = dictionary->Resource(name.toStdString());
  } catch (const std::exception& error) {
    // A damaged dictionary: its message names the file.
    Fail(app::UserText(error));
    return false;
  }
  // A source with no dictionary also leaves bytes empty, so it is reported as a missing recording.
  if (!bytes) {
    Fail(QStringLiteral("词典里没有录音 “%1”").arg(name));
    return false;
  }
  player_->Play(QByteArray::fromStdString(*bytes), name);
  return true;
}

void TRecordingPlayer::Stop() {
  if (player_ != nullptr) player_->Stop();
}

void TRecordingPlayer::Fail(const QString& why) {
  // failTo_ is not cleared after use, so it keeps getting failures until the next Play replaces
  // it.
  if (failTo_) {
    failTo_(why);
  } else if (Failed) {
    Failed(why);
  }
}

}  // namespace app
