// An MDict file's record section: its index and the records read back through it, at the
// offsets the input's last bytes name as well as at every block's start.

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
    const auto blocks = ReadRecordIndex(source, h, keys.end);
    TOpenedBlock last;
    for (const TRecordBlock& b : blocks) ReadRecords(source, blocks, b.start, 1 << 20, last);
    std::uint64_t at = 0;
    for (std::size_t i = size >= 4 ? size - 4 : 0; i < size; ++i) at = at << 8 | data[i];
    ReadRecords(source, blocks, at, at % 4096, last);
  } catch (const userdict::EUserDictionary&) {
  }
  return 0;
}
