// An MDict file's key section: the numbers, the key index (scrambled or not) and every key
// block, as opening reads them. Checksums are not checked in the fuzz build.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "userdict/MdictFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace userdict::mdict;
  const userdict::TMemorySource source(std::string(reinterpret_cast<const char*>(data), size));
  try {
    const THeader h = ReadHeader(source);
    const TKeySection keys = ReadKeySection(source, h);
    const TText text(h.encoding);
    for (const TKeyBlock& block : keys.blocks) {
      ForEachKey(source, h, block, [&](std::uint64_t, std::string_view key) { text.ToUtf8(key); });
    }
  } catch (const userdict::EUserDictionary&) {
  }
  return 0;
}
