#pragma once

// Random access into dictzip files (.dict.dz): gzip whose extra field "RA" lists the
// compressed length of each fixed-size chunk, every chunk deflated on its own. A read inflates
// only the chunks it covers; the last few inflated are kept for the reads that follow.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace userdict {

// Bytes read at a position: a file kept open, or memory (for the fuzz targets).
class TByteSource {
 public:
  virtual ~TByteSource() = default;
  virtual std::uint64_t Size() const = 0;
  // Reads exactly n bytes at offset or throws EUserDictionary.
  virtual void ReadAt(std::uint64_t offset, char* out, std::size_t n) = 0;
};

class TFileSource : public TByteSource {
 public:
  explicit TFileSource(const std::filesystem::path& file);
  std::uint64_t Size() const override { return size_; }
  void ReadAt(std::uint64_t offset, char* out, std::size_t n) override;

 private:
  std::filesystem::path file_;
  std::ifstream in_;
  std::uint64_t size_ = 0;
};

class TMemorySource : public TByteSource {
 public:
  explicit TMemorySource(std::string bytes, std::filesystem::path name = "memory")
      : bytes_(std::move(bytes)), name_(std::move(name)) {}
  std::uint64_t Size() const override { return bytes_.size(); }
  void ReadAt(std::uint64_t offset, char* out, std::size_t n) override;

 private:
  std::string bytes_;
  std::filesystem::path name_;
};

class TDictzip {
 public:
  // Reads the header and the chunk table; file names the source in messages.
  TDictzip(TByteSource& source, std::filesystem::path file);
  // The uncompressed length (bounded by the chunk table; the trailer's size when it agrees).
  std::uint64_t Size() const { return size_; }
  // size bytes of the uncompressed data at offset.
  std::string Read(std::uint64_t offset, std::size_t size);

 private:
  const std::string& Chunk(std::size_t index);
  [[noreturn]] void Fail(const char* why) const;

  TByteSource& source_;
  std::filesystem::path file_;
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
