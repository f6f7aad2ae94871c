#include "pointer/OcrWorker.h"

#include <utility>

namespace pointer {

TOcrWorker::TOcrWorker(QString dataPath)
    : dataPath_(std::move(dataPath)), thread_([this] { Loop(); }) {}

TOcrWorker::~TOcrWorker() {
  {
    const std::lock_guard lock(mutex_);
    stop_ = true;
    waiting_ = nullptr;
  }
  wake_.notify_one();
  thread_.join();
}

void TOcrWorker::Post(TJob job) {
  {
    const std::lock_guard lock(mutex_);
    waiting_ = std::move(job);
  }
  wake_.notify_one();
}

void TOcrWorker::Loop() {
  // Made here, so that the engines live and die on the thread that uses them.
  TRecogniser recogniser(dataPath_);
  for (;;) {
    TJob job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stop_ || waiting_; });
      if (stop_) return;
      job = std::exchange(waiting_, nullptr);
    }
    job(recogniser);
  }
}

}  // namespace pointer
