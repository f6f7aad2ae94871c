// The player of recordings over the real media backend: nothing of the backend is loaded before
// the first recording, and a recording that cannot be played is reported once, never thrown.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QTest>

#include "desktop/QtSoundPlayer.h"

namespace {

bool BackendLoaded() {
  QFile maps(QStringLiteral("/proc/self/maps"));
  return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("mediaplugin");
}

TEST(QtSoundPlayerTest, TheBackendComesWithTheFirstRecordingAndAFailureIsToldOnce) {
  ui::TQtSoundPlayer player;
  EXPECT_FALSE(BackendLoaded());
  player.Stop();  // nothing to stop yet, and nothing made for it
  EXPECT_FALSE(BackendLoaded());

  QStringList failures;
  player.Failed = [&](const QString& why) { failures << why; };
  bool playing = false;
  QObject::connect(&player, &ui::TQtSoundPlayer::Playing, [&] { playing = true; });
  // Not a recording at all: with or without a sound output here, it cannot play.
  player.Play(QByteArray(4096, '\x5a'), QStringLiteral("no#sound.mp3"));
  EXPECT_TRUE(BackendLoaded());
  EXPECT_TRUE(QTest::qWaitFor([&] { return !failures.isEmpty(); }, 20000));
  QTest::qWait(300);
  ASSERT_EQ(failures.size(), 1) << failures.join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(failures[0].startsWith(QStringLiteral("无法播放录音 “no#sound.mp3”：")))
      << failures[0].toStdString();
  EXPECT_FALSE(playing);
  player.Stop();
}

}  // namespace
