#pragma once

// A picture of the screen the learner takes through the desktop (the freedesktop portal's
// Screenshot, interactive: GNOME and KDE let them draw a box). The file the portal writes is
// read into memory and removed at once.

#include <QByteArray>
#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <functional>

#include "desktop/PortalRequest.h"

class QWidget;

namespace ui {

class IScreenshot {
 public:
  struct TShot {
    enum class TAnswer { Taken, Declined, Failed };
    TAnswer answer = TAnswer::Failed;
    QByteArray picture;  // Taken: the picture file's bytes
    QString why;         // Failed: why, as the desktop or the bus put it
  };
  virtual ~IScreenshot() = default;
  // Asks the desktop for a picture, its dialog over window when that can be named; done gets
  // the answer, later.
  virtual void Take(QWidget* window, std::function<void(const TShot&)> done) = 0;
};

class TPortalScreenshot : public QObject, public IScreenshot {
  Q_OBJECT
 public:
  // A file is read no further than mostBytes: the look-up refuses a picture larger than that.
  explicit TPortalScreenshot(qint64 mostBytes, QDBusConnection bus = QDBusConnection::sessionBus(),
                             QObject* parent = nullptr);
  void Take(QWidget* window, std::function<void(const TShot&)> done) override;

 private:
  const qint64 mostBytes_;
  TPortalRequests requests_;
};

}  // namespace ui
