#pragma once

// A small MDict writer of the tests' own, written from the format's description: .mdx and
// .mdd in versions 1.2 and 2.0, blocks stored, LZO1X or zlib, the key index scrambled
// (Encrypted="2"), keys and records in UTF-8, UTF-16, GBK or Big5. Blocks are kept small so
// that a few entries span several key and record blocks.

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace userdict::test {

enum class TPack { None = 0, Lzo = 1, Zlib = 2 };

struct TMdictEntry {
  std::string key;     // UTF-8
  std::string record;  // .mdx: UTF-8 text; .mdd: the resource's bytes
};

struct TMdictLayout {
  std::string version = "2.0";
  std::string encoding = "UTF-8";  // UTF-8, UTF-16, GBK, Big5 (.mdd: always UTF-16)
  TPack pack = TPack::Zlib;
  int encrypted = 0;
  bool caseSensitive = false;
  bool mdd = false;
  std::string title = "Test", description = "A test dictionary", styleSheet;
  std::string attributes;  // more attributes written as they are, e.g. StripKey="Yes"
  std::size_t keysPerBlock = 3;
  std::size_t recordBytesPerBlock = 48;
};

// The file's bytes. Entries are written in the given order.
std::string WriteMdict(const TMdictLayout& layout, const std::vector<TMdictEntry>& entries);
void WriteFile(const std::filesystem::path& path, const std::string& bytes);

}  // namespace userdict::test
