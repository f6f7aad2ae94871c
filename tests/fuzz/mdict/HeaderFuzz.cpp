// The MDict header: a length, UTF-16LE XML, a checksum. A file may be refused (EUserDictionary);
// any other way out is a fault.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "userdict/MdictFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  using namespace userdict::mdict;
  try {
    ReadHeader(userdict::TMemorySource(std::string(bytes)));
  } catch (const userdict::EUserDictionary&) {
  }
  // The same bytes read as the XML after decoding, the path the attributes take.
  try {
    const THeader h = ParseHeaderXml(bytes);
    ApplyStyles("`1`a`2`b`10`c``3", h.styles);
  } catch (const userdict::EUserDictionary&) {
  }
  return 0;
}
