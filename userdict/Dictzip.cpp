#include "userdict/Dictzip.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "userdict/ReadBudget.h"
#include "userdict/UserDictionary.h"

namespace userdict {

namespace {

std::uint32_t Le16(const unsigned char* p) { return p[0] | (p[1] << 8); }

}  // namespace

void TDictzip::Fail(const char* why) const {
  throw EUserDictionary(FileError(source_.Name(), why));
}

TDictzip::TDictzip(const TByteSource& source) : source_(source) {
  const std::uint64_t fileSize = source_.Size();
  unsigned char head[12];
  if (fileSize < sizeof head) Fail("不是 dictzip 文件：文件太短");
  source_.ReadAt(0, sizeof head, reinterpret_cast<char*>(head));
  if (head[0] != 0x1f || head[1] != 0x8b || head[2] != 8) Fail("不是 gzip/dictzip 文件");
  const unsigned flags = head[3];
  if (flags & 0xe0) Fail("gzip 头的标志无效");
  if (!(flags & 0x04)) Fail("不是 dictzip 文件：没有随机访问表");
  const std::uint32_t extraLength = Le16(head + 10);
  if (12 + std::uint64_t{extraLength} > fileSize) Fail("dictzip 头不完整");
  std::string extra(extraLength, '\0');
  source_.ReadAt(12, extraLength, extra.data());
  const auto* x = reinterpret_cast<const unsigned char*>(extra.data());

  bool found = false;
  std::vector<std::uint32_t> lengths;
  for (std::size_t pos = 0; pos + 4 <= extraLength;) {
    const std::uint32_t length = Le16(x + pos + 2);
    if (pos + 4 + length > extraLength) Fail("dictzip 头的附加字段长度无效");
    if (x[pos] == 'R' && x[pos + 1] == 'A' && !found) {
      const unsigned char* ra = x + pos + 4;
      if (length < 6) Fail("dictzip 块表不完整");
      if (Le16(ra) != 1) Fail("不支持的 dictzip 版本");
      chunkLength_ = Le16(ra + 2);
      const std::uint32_t count = Le16(ra + 4);
      if (chunkLength_ == 0) Fail("dictzip 块长度为零");
      if (6 + 2 * std::uint64_t{count} > length) Fail("dictzip 块表不完整");
      for (std::uint32_t i = 0; i < count; ++i) lengths.push_back(Le16(ra + 6 + 2 * i));
      found = true;
    }
    pos += 4 + length;
  }
  if (!found) Fail("不是 dictzip 文件：没有随机访问表");

  std::uint64_t pos = 12 + std::uint64_t{extraLength};
  // The original name and the comment: zero-terminated, read a little at a time.
  for (const unsigned bit : {0x08u, 0x10u}) {
    if (!(flags & bit)) continue;
    for (bool end = false; !end;) {
      if (pos >= fileSize) Fail("dictzip 头不完整");
      char buffer[256];
      const auto n =
          static_cast<std::size_t>(std::min<std::uint64_t>(sizeof buffer, fileSize - pos));
      source_.ReadAt(pos, n, buffer);
      const void* zero = std::memchr(buffer, 0, n);
      pos += zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - buffer) + 1 : n;
      end = zero != nullptr;
    }
  }
  if (flags & 0x02) pos += 2;

  chunkStarts_.reserve(lengths.size() + 1);
  chunkStarts_.push_back(pos);
  for (const auto length : lengths) chunkStarts_.push_back(chunkStarts_.back() + length);
  if (chunkStarts_.back() > fileSize) Fail("文件不完整：dictzip 块超出文件末尾");

  const std::uint64_t count = lengths.size();
  size_ = count * chunkLength_;
  if (count > 0 && fileSize >= chunkStarts_.back() + 8) {
    unsigned char trailer[4];
    source_.ReadAt(fileSize - 4, 4, reinterpret_cast<char*>(trailer));
    const std::uint64_t isize =
        std::uint64_t{Le16(trailer)} | (std::uint64_t{Le16(trailer + 2)} << 16);
    if (isize > (count - 1) * chunkLength_ && isize <= size_) size_ = isize;
  }
}

const std::string& TDictzip::Chunk(std::size_t index, std::uint64_t* budget) {
  // Four chunks of at most 64 KiB each per dictionary.
  constexpr std::size_t kKeptChunks = 4;
  const auto found =
      std::find_if(kept_.begin(), kept_.end(), [&](const TKept& k) { return k.index == index; });
  if (found != kept_.end()) {
    std::rotate(kept_.begin(), found, found + 1);
    return kept_.front().bytes;
  }
  const std::uint64_t start = chunkStarts_[index];
  Spend(budget, chunkStarts_[index + 1] - start + chunkLength_);
  std::string packed(static_cast<std::size_t>(chunkStarts_[index + 1] - start), '\0');
  source_.ReadAt(start, packed.size(), packed.data());

  // One byte more than a chunk may hold, so that an overlong chunk shows and the empty block
  // that ends each flushed chunk is still taken in.
  std::string bytes(chunkLength_ + 1, '\0');
  z_stream z{};
  if (inflateInit2(&z, -15) != Z_OK) Fail("无法解压");
  z.next_in = reinterpret_cast<Bytef*>(packed.data());
  z.avail_in = static_cast<uInt>(packed.size());
  z.next_out = reinterpret_cast<Bytef*>(bytes.data());
  z.avail_out = static_cast<uInt>(bytes.size());
  const int rc = inflate(&z, Z_SYNC_FLUSH);
  const std::size_t produced = bytes.size() - z.avail_out;
  inflateEnd(&z);
  if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) Fail("dictzip 压缩数据损坏");
  const bool last = index + 1 == chunkStarts_.size() - 1;
  if (produced > chunkLength_ || (!last && produced != chunkLength_))
    Fail("dictzip 块的长度与块表不符");
  bytes.resize(produced);
  if (kept_.size() == kKeptChunks) kept_.pop_back();
  kept_.insert(kept_.begin(), TKept{index, std::move(bytes)});
  return kept_.front().bytes;
}

std::string TDictzip::Read(std::uint64_t offset, std::size_t size, std::uint64_t* budget) {
  if (offset > size_ || size > size_ - offset) Fail("条目超出数据末尾");
  std::string out;
  out.reserve(size);
  while (out.size() < size) {
    const std::uint64_t at = offset + out.size();
    const auto index = static_cast<std::size_t>(at / chunkLength_);
    const std::string& chunk = Chunk(index, budget);
    const auto within = static_cast<std::size_t>(at % chunkLength_);
    if (within >= chunk.size()) Fail("文件不完整：数据比块表所说的短");
    out.append(chunk, within, std::min(chunk.size() - within, size - out.size()));
  }
  return out;
}

}  // namespace userdict
