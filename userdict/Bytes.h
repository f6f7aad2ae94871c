#pragma once

// Numbers appended to the byte strings our caches keep: little-endian of a fixed width, or a
// varint (seven bits a byte, low first, the high bit saying more follow).

#include <cstdint>
#include <string>

namespace userdict {

inline void PutLe(std::string& out, std::uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>(v >> (8 * i) & 0xFF);
}

inline void PutVarint(std::string& out, std::uint64_t v) {
  while (v >= 0x80) {
    out += static_cast<char>((v & 0x7F) | 0x80);
    v >>= 7;
  }
  out += static_cast<char>(v);
}

}  // namespace userdict
