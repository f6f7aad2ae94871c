#include "desktop/QtSoundPlayer.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QBuffer>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QUrl>

namespace ui {

TQtSoundPlayer::TQtSoundPlayer(QObject* parent) : QObject(parent) {}

// The player goes before the buffer it may still read.
TQtSoundPlayer::~TQtSoundPlayer() { player_.reset(); }

void TQtSoundPlayer::MakePlayer() {
  player_ = std::make_unique<QMediaPlayer>();
  output_ = new QAudioOutput(player_.get());
  player_->setAudioOutput(output_);
  connect(player_.get(), &QMediaPlayer::errorOccurred, this,
          [this](QMediaPlayer::Error error, const QString& text) {
            if (error == QMediaPlayer::NoError) return;
            const QString why = error == QMediaPlayer::FormatError
                                    ? QStringLiteral("不支持这种录音格式")
                                    : QStringLiteral("无法播放");
            Fail(text.isEmpty() ? why : why + QStringLiteral("（") + text + QStringLiteral("）"));
          });
  connect(player_.get(), &QMediaPlayer::mediaStatusChanged, this,
          [this](QMediaPlayer::MediaStatus status) {
            if (status == QMediaPlayer::InvalidMedia) Fail(QStringLiteral("不支持这种录音格式"));
            // Buffered while playing: the first samples are decoded and with the audio sink.
            if (status == QMediaPlayer::BufferedMedia &&
                player_->playbackState() == QMediaPlayer::PlayingState && !reported_) {
              reported_ = true;
              emit Playing();
            }
          });
}

void TQtSoundPlayer::Play(const QByteArray& data, const QString& name) {
  if (!player_) MakePlayer();
  player_->stop();
  reported_ = false;
  name_ = name;
  if (QMediaDevices::audioOutputs().isEmpty()) {
    Fail(QStringLiteral("没有可用的声音输出设备"));
    return;
  }
  output_->setDevice(QMediaDevices::defaultAudioOutput());
  // The buffer read until now stays until the player has let go of it.
  auto buffer = std::make_unique<QBuffer>();
  buffer->setData(data);
  buffer->open(QIODevice::ReadOnly);
  // The name's ending tells the backend what the bytes are; a "#" in it is no fragment.
  QUrl source;
  source.setScheme(QStringLiteral("sound"));
  source.setPath(QLatin1Char('/') + name, QUrl::DecodedMode);
  player_->setSourceDevice(buffer.get(), source);
  buffer_ = std::move(buffer);
  player_->play();
}

void TQtSoundPlayer::Stop() {
  if (player_) player_->stop();
}

void TQtSoundPlayer::Fail(const QString& why) {
  if (reported_) return;
  reported_ = true;
  if (Failed) Failed(QStringLiteral("无法播放录音 “%1”：%2").arg(name_, why));
}

}  // namespace ui
