#pragma once

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

namespace bench {

// Runs the event loop until done() or ms have passed; asleep between events, so the waiting
// costs no CPU of its own and takes none from the engine.
template <typename TDone>
bool Wait(TDone done, int ms) {
  QTimer deadline;
  deadline.setSingleShot(true);
  deadline.start(ms);
  while (!done() && deadline.isActive()) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  return done();
}

}  // namespace bench
