#pragma once

// Bytes of a user's file read at a position, for both formats: the file itself, or the same
// bytes in memory (tests and fuzz targets). Every read is checked against the size; a read
// past the end or a failed read throws EUserDictionary naming the file.

#include <cstdint>
#include <filesystem>
#include <string>

namespace userdict {

class TByteSource {
 public:
  virtual ~TByteSource() = default;
  virtual std::uint64_t Size() const = 0;
  // Exactly n bytes at offset into out.
  virtual void ReadAt(std::uint64_t offset, std::size_t n, char* out) const = 0;
  // The n bytes at offset, checked against Size() before anything is allocated.
  std::string Read(std::uint64_t offset, std::uint64_t n) const;
  // Named in messages.
  const std::filesystem::path& Name() const { return name_; }

 protected:
  explicit TByteSource(std::filesystem::path name) : name_(std::move(name)) {}
  [[noreturn]] void Fail(const char* why) const;
  void Check(std::uint64_t offset, std::uint64_t n) const;

 private:
  std::filesystem::path name_;
};

// A regular file kept open; reads are positioned (pread), so a const source is safe to share.
class TFileSource final : public TByteSource {
 public:
  explicit TFileSource(const std::filesystem::path& file);
  ~TFileSource() override;
  TFileSource(const TFileSource&) = delete;
  TFileSource& operator=(const TFileSource&) = delete;
  std::uint64_t Size() const override { return size_; }
  // Nanoseconds since the epoch: with Size(), what tells that a cache of ours is stale.
  std::int64_t Mtime() const { return mtime_; }
  void ReadAt(std::uint64_t offset, std::size_t n, char* out) const override;

 private:
  int fd_ = -1;
  std::uint64_t size_ = 0;
  std::int64_t mtime_ = 0;
};

class TMemorySource final : public TByteSource {
 public:
  explicit TMemorySource(std::string bytes, std::filesystem::path name = "memory")
      : TByteSource(std::move(name)), bytes_(std::move(bytes)) {}
  std::uint64_t Size() const override { return bytes_.size(); }
  void ReadAt(std::uint64_t offset, std::size_t n, char* out) const override;

 private:
  std::string bytes_;
};

}  // namespace userdict
