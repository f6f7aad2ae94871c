#include "app/Trail.h"

namespace app {

bool TTrail::Join(const TTrailStep& step) {
  if (const TTrailStep* current = Current(); current != nullptr && current->id == step.id) {
    return false;
  }
  if (!steps_.empty())
    steps_.erase(steps_.begin() + static_cast<std::ptrdiff_t>(at_) + 1, steps_.end());
  steps_.push_back(step);
  if (steps_.size() > kMaxSteps) steps_.pop_front();
  at_ = steps_.size() - 1;
  return true;
}

const TTrailStep* TTrail::Back() {
  if (!CanBack()) return nullptr;
  return &steps_[--at_];
}

const TTrailStep* TTrail::Forward() {
  if (!CanForward()) return nullptr;
  return &steps_[++at_];
}

}  // namespace app
