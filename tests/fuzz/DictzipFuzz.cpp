// dictzip random access. With any bytes, opening and reading end in data of the length asked
// for or in EUserDictionary; with a file our writer makes from the bytes, every range reads
// back as written, whatever the chunk length.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/userdict/StarDictWriter.h"
#include "userdict/Dictzip.h"
#include "userdict/UserDictionary.h"

namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const std::string bytes(reinterpret_cast<const char*>(data) + 3, size - 3);
  try {
    if (data[0] & 1) {
      const std::uint16_t chunk = static_cast<std::uint16_t>(1 + (data[1] | (data[2] << 8)) % 300);
      userdict::TMemorySource source(userdict::test::Dictzip(bytes, chunk));
      userdict::TDictzip dz(source);
      if (dz.Size() != bytes.size()) Fail("size differs from what was written");
      const std::size_t at = bytes.empty() ? 0 : data[1] % bytes.size();
      const std::size_t n = std::min<std::size_t>(bytes.size() - at, data[2] * 7u);
      if (dz.Read(at, n) != bytes.substr(at, n)) Fail("a range reads back different");
      if (dz.Read(0, bytes.size()) != bytes) Fail("the whole reads back different");
      return 0;
    }
    userdict::TMemorySource source(bytes);
    userdict::TDictzip dz(source);
    const std::uint64_t at = dz.Size() ? (data[1] * 131u) % dz.Size() : 0;
    const std::size_t n =
        static_cast<std::size_t>(std::min<std::uint64_t>(dz.Size() - at, data[2] * 97u));
    if (dz.Read(at, n).size() != n) Fail("a read returned a different length");
  } catch (const userdict::EUserDictionary&) {
  }
  return 0;
}
