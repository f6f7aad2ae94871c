#pragma once

// The entries shown in this run that the user can go back and forward through, as a browser's
// history: showing a new entry after going back drops the steps ahead.

#include <cstddef>
#include <deque>
#include <string>

namespace app {

struct TTrailStep {
  std::string id;    // CurrentEntryId of the entry
  std::string word;  // its headword, GBK
};

class TTrail {
 public:
  static constexpr std::size_t kMaxSteps = 100;

  // Puts step after the current one, dropping any steps ahead and the oldest beyond the limit.
  // False, and nothing changes, when step is the current one.
  bool Join(const TTrailStep& step);
  // The step before (after) the current one, which becomes current; nullptr at the end.
  const TTrailStep* Back();
  const TTrailStep* Forward();

  bool CanBack() const { return at_ > 0; }
  bool CanForward() const { return at_ + 1 < steps_.size(); }
  const TTrailStep* Current() const { return steps_.empty() ? nullptr : &steps_[at_]; }
  std::size_t Size() const { return steps_.size(); }

 private:
  std::deque<TTrailStep> steps_;
  std::size_t at_ = 0;
};

}  // namespace app
