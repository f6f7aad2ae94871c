// The parts of a StarDict dictionary from any bytes: the first byte chooses the .ifo, a .idx
// (32- or 64-bit offsets), a .syn, an entry's typed fields or XDXF and Pango markup. Each ends
// in a result or EUserDictionary; every word of a word list finds itself; the HTML made holds
// only the tags the converters write, and is UTF-8.

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "userdict/StarDictFormat.h"
#include "userdict/UserDictionary.h"

namespace {

using namespace userdict::stardict;

[[noreturn]] void Fail(const char* what, std::string_view detail) {
  std::fprintf(stderr, "%s\n%.*s\n", what, static_cast<int>(detail.size()), detail.data());
  std::abort();
}

void CheckHtml(const std::string& html, bool passedThrough) {
  if (!html.empty() && !IsUtf8(html)) Fail("HTML is not UTF-8", html);
  if (passedThrough) return;
  static const std::string_view allowed[] = {"b",   "i",    "u",   "s",     "sub",
                                             "sup", "tt",   "big", "small", "blockquote",
                                             "br",  "span", "a",   "img",   "div"};
  for (std::size_t at = html.find('<'); at != std::string::npos; at = html.find('<', at + 1)) {
    std::size_t i = at + 1 + (at + 1 < html.size() && html[at + 1] == '/');
    std::size_t j = i;
    while (j < html.size() && std::isalpha(static_cast<unsigned char>(html[j]))) ++j;
    const std::string_view name(html.data() + i, j - i);
    if (std::find(std::begin(allowed), std::end(allowed), name) == std::end(allowed))
      Fail("a tag the converters do not write", html);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  std::string_view in(reinterpret_cast<const char*>(data) + 1, size - 1);
  try {
    switch (data[0] % 6) {
      case 0:
        ParseIfo(in, "fuzz.ifo");
        break;
      case 1:
      case 2:
      case 3: {
        const std::size_t tail = data[0] % 6 == 1 ? 8 : data[0] % 6 == 2 ? 12 : 4;
        const TWordList words{std::string(in), tail, 0, "fuzz.idx"};
        for (std::size_t i = 0; i < std::min<std::size_t>(words.Count(), 64); ++i) {
          const auto found = words.Find(words.Word(i));
          if (std::find(found.begin(), found.end(), i) == found.end())
            Fail("a word does not find itself", words.Word(i));
        }
        break;
      }
      case 4: {
        // A sametypesequence of up to three types from a fixed set, then the entry's data.
        if (in.empty()) break;
        static const char types[] = "mtyghxrlWP";
        std::string sts;
        for (std::size_t i = 0; i < static_cast<unsigned char>(in[0]) % 4 && i + 1 < in.size(); ++i)
          sts += types[static_cast<unsigned char>(in[i + 1]) % 10];
        in.remove_prefix(std::min(in.size(), sts.size() + 1));
        const std::string html = FieldsToHtml(in, sts, "fuzz.dict");
        CheckHtml(html, sts.find('h') != std::string::npos || sts.empty());
        break;
      }
      case 5:
        if (!IsUtf8(in)) break;
        CheckHtml(XdxfToHtml(in), false);
        CheckHtml(PangoToHtml(in), false);
        break;
    }
  } catch (const userdict::EUserDictionary&) {
  }
  return 0;
}
