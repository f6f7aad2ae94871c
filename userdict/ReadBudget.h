#pragma once

// How much a read on the interface thread may cost: the bytes it may still read from the
// file or inflate, blocks and chunks already open costing nothing. A read that would go past
// it stops before the costly step; it is left for a thread that may take its time.

#include <cstdint>

namespace userdict {

// Thrown, and caught within the reader, when a read would go past its budget. No error.
struct TOverBudget {};

// Takes bytes from budget, or throws TOverBudget when it has less; no budget is no limit.
inline void Spend(std::uint64_t* budget, std::uint64_t bytes) {
  if (budget == nullptr) return;
  if (bytes > *budget) throw TOverBudget{};
  *budget -= bytes;
}

}  // namespace userdict
