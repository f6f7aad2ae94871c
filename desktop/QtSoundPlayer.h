#pragma once

// Recordings played through Qt Multimedia from memory. Nothing of it is made before the first
// recording: the media backend and its audio connection cost start-up nothing.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <memory>

#include "ui/Ports.h"

class QAudioOutput;
class QBuffer;
class QMediaPlayer;

namespace ui {

class TQtSoundPlayer : public QObject, public ISoundPlayer {
  Q_OBJECT
 public:
  explicit TQtSoundPlayer(QObject* parent = nullptr);
  ~TQtSoundPlayer() override;

  void Play(const QByteArray& data, const QString& name) override;
  void Stop() override;

 signals:
  // The recording is under way: its first samples are decoded and handed to the audio
  // output.
  void Playing();

 private:
  void MakePlayer();
  void Fail(const QString& why);

  std::unique_ptr<QMediaPlayer> player_;
  QAudioOutput* output_ = nullptr;  // the player's child
  std::unique_ptr<QBuffer> buffer_;
  QString name_;
  bool reported_ = false;  // the recording on hand has been reported playing or failed
};

}  // namespace ui
