#pragma once

// The thread text is read on, off the interface thread, with its one recogniser kept warm
// between look-ups.

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "pointer/Recogniser.h"

namespace pointer {

class TOcrWorker {
 public:
  using TJob = std::function<void(TRecogniser&)>;
  explicit TOcrWorker(QString dataPath = {});
  ~TOcrWorker();  // waits for the job under way
  TOcrWorker(const TOcrWorker&) = delete;
  TOcrWorker& operator=(const TOcrWorker&) = delete;

  // Runs job on the worker's thread. A job still waiting when the next comes is dropped: the
  // learner waits for the newest look-up only. The job hands its answer back itself.
  void Post(TJob job);

 private:
  void Loop();

  QString dataPath_;
  std::mutex mutex_;
  std::condition_variable wake_;
  TJob waiting_;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace pointer
