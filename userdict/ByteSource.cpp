#include "userdict/ByteSource.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "userdict/UserDictionary.h"

namespace userdict {

void TByteSource::Fail(const char* why) const { throw EUserDictionary(FileError(name_, why)); }

void TByteSource::Check(std::uint64_t offset, std::uint64_t n) const {
  if (offset > Size() || n > Size() - offset) Fail("文件不完整：读取位置超出文件末尾");
}

std::string TByteSource::Read(std::uint64_t offset, std::uint64_t n) const {
  Check(offset, n);
  std::string out(static_cast<std::size_t>(n), '\0');
  ReadAt(offset, out.size(), out.data());
  return out;
}

TFileSource::TFileSource(const std::filesystem::path& file) : TByteSource(file) {
  fd_ = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0)
    throw EUserDictionary(FileError(file, std::string("无法打开文件：") + std::strerror(errno)));
  struct stat st {};
  if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd_);
    Fail("不是普通文件");
  }
  size_ = static_cast<std::uint64_t>(st.st_size);
  mtime_ = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

TFileSource::~TFileSource() { ::close(fd_); }

void TFileSource::ReadAt(std::uint64_t offset, std::size_t n, char* out) const {
  Check(offset, n);
  while (n > 0) {
    const ssize_t got = ::pread(fd_, out, n, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) Fail("读取失败");
    out += got;
    n -= static_cast<std::size_t>(got);
    offset += static_cast<std::uint64_t>(got);
  }
}

void TMemorySource::ReadAt(std::uint64_t offset, std::size_t n, char* out) const {
  Check(offset, n);
  if (n) std::memcpy(out, bytes_.data() + offset, n);
}

}  // namespace userdict
