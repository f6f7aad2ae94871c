#include "store/Trigrams.h"

#include <zlib.h>

#include <algorithm>

#include "store/GbkChars.h"
#include "store/StoreTable.h"

namespace store {

std::string FoldedChar(std::string_view bytes) {
  std::string folded(bytes);
  if (folded.size() == 1) {
    folded[0] = static_cast<char>(gbk::UpperAscii(static_cast<unsigned char>(folded[0])));
  }
  return folded;
}

namespace {

std::vector<std::string> Grams(std::string_view text, std::size_t n) {
  std::vector<std::string> chars;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t len = gbk::CharLen(text, i);
    chars.push_back(FoldedChar(text.substr(i, len)));
    i += len;
  }
  std::vector<std::string> grams;
  for (std::size_t i = 0; i + n <= chars.size(); ++i) {
    std::string gram;
    for (std::size_t k = 0; k < n; ++k) gram += chars[i + k];
    grams.push_back(std::move(gram));
  }
  std::sort(grams.begin(), grams.end());
  grams.erase(std::unique(grams.begin(), grams.end()), grams.end());
  return grams;
}

}  // namespace

std::vector<std::string> Trigrams(std::string_view text) { return Grams(text, 3); }
std::vector<std::string> Bigrams(std::string_view text) { return Grams(text, 2); }

std::vector<std::string> StartKeys(std::string_view text, std::size_t most) {
  std::vector<std::string> keys;
  std::string key;
  for (std::size_t i = 0; i < text.size() && keys.size() < most;) {
    const std::size_t n = gbk::CharLen(text, i);
    key += FoldedChar(text.substr(i, n));
    keys.push_back(key);
    i += n;
  }
  return keys;
}

std::vector<std::string> EndKeys(std::string_view text, std::size_t most) {
  std::vector<std::string_view> chars;
  for (std::size_t i = 0; i < text.size(); i += gbk::CharLen(text, i)) {
    chars.push_back(text.substr(i, gbk::CharLen(text, i)));
  }
  std::vector<std::string> keys;
  std::string key;
  for (auto it = chars.rbegin(); it != chars.rend() && keys.size() < most; ++it) {
    key += FoldedChar(*it);
    keys.push_back(key);
  }
  return keys;
}

std::string EncodeIds(const std::vector<std::int64_t>& ascending) {
  std::string bytes;
  std::uint64_t previous = 0;
  for (const std::int64_t id : ascending) {
    std::uint64_t delta = static_cast<std::uint64_t>(id) - previous;
    previous = static_cast<std::uint64_t>(id);
    while (delta >= 0x80) {
      bytes += static_cast<char>(0x80 | (delta & 0x7F));
      delta >>= 7;
    }
    bytes += static_cast<char>(delta);
  }
  return bytes;
}

namespace {

void PutNumber(std::string& bytes, std::uint64_t n) {
  while (n >= 0x80) {
    bytes += static_cast<char>(0x80 | (n & 0x7F));
    n >>= 7;
  }
  bytes += static_cast<char>(n);
}

std::uint64_t TakeNumber(std::string_view bytes, std::size_t& i, const char* what) {
  std::uint64_t n = 0;
  for (int shift = 0;; shift += 7) {
    if (i == bytes.size() || shift > 63) throw ESQLiteException(what);
    const auto b = static_cast<unsigned char>(bytes[i++]);
    n |= static_cast<std::uint64_t>(b & 0x7F) << shift;
    if ((b & 0x80) == 0) return n;
  }
}

// The first byte of a packed list: how its rows are stored.
constexpr char kPlain = 0;
constexpr char kDeflated = 1;
constexpr const char* kMalformedRows = "Malformed packed headword list";

}  // namespace

std::string PackRows(std::size_t holders, const std::vector<TPackedRow>& ascending) {
  std::string rows;
  std::uint64_t previous = 0;
  for (const auto& row : ascending) {
    PutNumber(rows, static_cast<std::uint64_t>(row.id) - previous);
    previous = static_cast<std::uint64_t>(row.id);
    PutNumber(rows, row.title.size());
    rows.append(row.title);
  }
  std::string packed(1, kPlain);
  PutNumber(packed, holders);
  PutNumber(packed, ascending.size());
  PutNumber(packed, ascending.empty() ? 0 : static_cast<std::uint64_t>(ascending.back().id));
  std::string deflated(compressBound(static_cast<uLong>(rows.size())), '\0');
  uLongf size = static_cast<uLongf>(deflated.size());
  if (rows.size() > 64 &&
      compress2(reinterpret_cast<Bytef*>(deflated.data()), &size,
                reinterpret_cast<const Bytef*>(rows.data()), static_cast<uLong>(rows.size()),
                Z_BEST_COMPRESSION) == Z_OK &&
      size + 8 < rows.size()) {
    packed[0] = kDeflated;
    PutNumber(packed, rows.size());
    packed.append(deflated.data(), size);
  } else {
    packed += rows;
  }
  return packed;
}

namespace {

// Reads the head of packed into head; returns where the rows begin.
std::size_t ReadHead(std::string_view packed, TPackedHead& head) {
  if (packed.empty() || (packed[0] != kPlain && packed[0] != kDeflated)) {
    throw ESQLiteException(kMalformedRows);
  }
  std::size_t i = 1;
  head.holders = TakeNumber(packed, i, kMalformedRows);
  head.kept = TakeNumber(packed, i, kMalformedRows);
  head.last = static_cast<std::int64_t>(TakeNumber(packed, i, kMalformedRows));
  return i;
}

}  // namespace

TPackedHead PackedHead(std::string_view packed) {
  TPackedHead head;
  ReadHead(packed, head);
  return head;
}

TPackedRows::TPackedRows(std::string_view packed) {
  TPackedHead head;
  std::size_t i = ReadHead(packed, head);
  holders_ = head.holders;
  if (packed[0] == kDeflated) {
    const std::uint64_t size = TakeNumber(packed, i, kMalformedRows);
    // A list is never near this big; a number that claims so is damage.
    if (size > (std::uint64_t{64} << 20)) throw ESQLiteException(kMalformedRows);
    bytes_.resize(size);
    uLongf got = static_cast<uLongf>(size);
    if (uncompress(reinterpret_cast<Bytef*>(bytes_.data()), &got,
                   reinterpret_cast<const Bytef*>(packed.data() + i),
                   static_cast<uLong>(packed.size() - i)) != Z_OK ||
        got != size) {
      throw ESQLiteException(kMalformedRows);
    }
  } else {
    bytes_.assign(packed.substr(i));
  }
  const std::string_view rows = bytes_;
  std::uint64_t previous = 0;
  for (std::size_t at = 0; at < rows.size();) {
    previous += TakeNumber(rows, at, kMalformedRows);
    const std::uint64_t length = TakeNumber(rows, at, kMalformedRows);
    if (length > rows.size() - at) throw ESQLiteException(kMalformedRows);
    rows_.push_back({static_cast<std::int64_t>(previous), rows.substr(at, length)});
    at += length;
  }
  if (rows_.size() != head.kept || (!rows_.empty() && rows_.back().id != head.last)) {
    throw ESQLiteException(kMalformedRows);
  }
}

std::vector<std::int64_t> DecodeIds(std::string_view bytes) {
  std::vector<std::int64_t> ids;
  std::uint64_t previous = 0;
  for (std::size_t i = 0; i < bytes.size();) {
    std::uint64_t delta = 0;
    for (int shift = 0;; shift += 7) {
      if (i == bytes.size() || shift > 63) throw ESQLiteException("Malformed trigram id list");
      const auto b = static_cast<unsigned char>(bytes[i++]);
      delta |= static_cast<std::uint64_t>(b & 0x7F) << shift;
      if ((b & 0x80) == 0) break;
    }
    previous += delta;
    ids.push_back(static_cast<std::int64_t>(previous));
  }
  return ids;
}

}  // namespace store
