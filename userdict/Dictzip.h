#pragma once

// Random access into dictzip files (.dict.dz): gzip whose extra field "RA" lists the
// compressed length of each fixed-size chunk, every chunk deflated on its own. A read inflates
// only the chunks it covers; the last few inflated are kept for the reads that follow.

#include <cstdint>
#include <string>
#include <vector>

#include "userdict/ByteSource.h"

namespace userdict {

class TDictzip {
 public:
  // Reads the header and the chunk table. Failures throw EUserDictionary naming the source.
  explicit TDictzip(const TByteSource& source);
  // The uncompressed length (bounded by the chunk table; the trailer's size when it agrees).
  std::uint64_t Size() const { return size_; }
  // size bytes of the uncompressed data at offset. A chunk to be inflated spends its
  // compressed and uncompressed lengths from budget (ReadBudget.h).
  std::string Read(std::uint64_t offset, std::size_t size, std::uint64_t* budget = nullptr);

 private:
  const std::string& Chunk(std::size_t index, std::uint64_t* budget);
  [[noreturn]] void Fail(const char* why) const;

  const TByteSource& source_;
  std::uint32_t chunkLength_ = 0;
  std::vector<std::uint64_t> chunkStarts_;  // one more than chunks: the end of the last
  std::uint64_t size_ = 0;
  struct TKept {
    std::size_t index;
    std::string bytes;
  };
  // Most recently used first. A word form and its word are read together, and a look-up is
  // often read again (the popup, a folded bar); one chunk kept would be inflated each time.
  std::vector<TKept> kept_;
};

}  // namespace userdict
