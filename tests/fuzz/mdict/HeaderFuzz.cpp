// The MDict header: a length, UTF-16LE XML, a checksum. A file may be refused (EFormat); any
// other way out is a fault.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "userdict/MdictFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  using namespace userdict::mdict;
  try {
    ReadHeader(TMemorySource(bytes));
  } catch (const EFormat&) {
  }
  // The same bytes read as the XML after decoding, the path the attributes take.
  try {
    const THeader h = ParseHeaderXml(bytes);
    ApplyStyles("`1`a`2`b`10`c``3", h.styles);
  } catch (const EFormat&) {
  }
  return 0;
}
