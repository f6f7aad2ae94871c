#pragma once

// How much a read on the interface thread may cost: the bytes it may still read from the
// file or inflate, blocks and chunks already open costing nothing. A read that would go past
// it stops before the costly step; it is left for a thread that may take its time.

#include <cstdint>
#include <mutex>
#include <optional>

namespace userdict {

// Thrown, and caught within the reader, when a read would go past its budget. No error.
struct TOverBudget {};

// Takes bytes from budget, or throws TOverBudget when it has less; no budget is no limit.
inline void Spend(std::uint64_t* budget, std::uint64_t bytes) {
  if (budget == nullptr) return;
  if (bytes > *budget) throw TOverBudget{};
  *budget -= bytes;
}

// A read on the interface thread: never waits for the reader's lock (another thread may be
// inflating under it) and stops at the budget. nullopt means "later", so a word the file lacks
// (has, asked of the read-only index) answers empty at once.
template <typename Read, typename Has>
auto ReadWithin(std::mutex& reading, std::uint64_t budget, Read read, Has has)
    -> std::optional<decltype(read(&budget))> {
  const std::unique_lock lock(reading, std::try_to_lock);
  if (!lock) {
    if (!has()) return decltype(read(&budget))();
    return std::nullopt;
  }
  try {
    return read(&budget);
  } catch (const TOverBudget&) {
    return std::nullopt;
  }
}

}  // namespace userdict
