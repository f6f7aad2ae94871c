#pragma once

// The MDict file layout (.mdx and .mdd, versions 1.2 and 2.0): the header, the key section
// (its index of key blocks and the key blocks) and the record section. Every read goes through
// a TByteSource with bounds checked, every length is checked against what holds it before
// anything is allocated, and no block is read or decompressed past kMaxBlock, so a damaged or
// hostile file ends in EFormat (or the source's EUserDictionary).

#include <cstdint>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "userdict/ByteSource.h"
#include "userdict/UserDictionary.h"

namespace userdict::mdict {

// Why a file cannot be read, for the user, without the file's name: the dictionary that reads
// it rethrows it as an EUserDictionary naming the file.
class EFormat : public EUserDictionary {
 public:
  using EUserDictionary::EUserDictionary;
};

// No real block comes near this; a block that claims more is damaged.
inline constexpr std::uint64_t kMaxBlock = 64ull << 20;
// All key blocks together, opened, and the keys they hold: far more than any dictionary has.
inline constexpr std::uint64_t kMaxKeys = 256ull << 20;
inline constexpr std::uint64_t kMaxEntries = 8'000'000;

// The file's text encoding turned into UTF-8.
class TText {
 public:
  // name as the header writes it ("UTF-8", "UTF-16", "GBK", "GB2312", "Big5", ""...).
  explicit TText(std::string_view name);
  ~TText();
  TText(const TText&) = delete;
  TText& operator=(const TText&) = delete;
  // Bytes per code unit: 2 for UTF-16, else 1 (the width of a key's terminator).
  int Unit() const { return unit_; }
  std::string ToUtf8(std::string_view bytes) const;

 private:
  struct TDecoder;
  int unit_ = 1;
  bool utf8_ = true;
  TDecoder* decoder_ = nullptr;
};

struct THeader {
  bool mdd = false;      // a <Library_Data> header: keys are file names, records bytes
  bool v2 = true;        // 2.0: 8-byte numbers; 1.2: 4-byte numbers
  int encrypted = 0;     // bit 0 locked to a buyer (refused), bit 1 key index scrambled
  std::string encoding;  // as written; .mdd: always UTF-16
  bool caseSensitive = false;
  bool stripKey = false;
  std::string title, description;
  // StyleSheet: number -> (text before, text after).
  std::map<int, std::pair<std::string, std::string>> styles;
  std::uint64_t keySection = 0;  // where the key section starts
};

// Reads and checks the header; refuses a file locked to a buyer and version 3 and later.
THeader ReadHeader(const TByteSource& source);
// The header's XML as UTF-8 (after the length and before the checksum) read into a THeader.
THeader ParseHeaderXml(std::string_view xml);

struct TKeyBlock {
  std::uint64_t offset = 0;  // in the file
  std::uint64_t compSize = 0, decompSize = 0, entries = 0;
};

struct TKeySection {
  std::vector<TKeyBlock> blocks;
  std::uint64_t entries = 0;
  std::uint64_t end = 0;  // where the record section starts
};

// Reads the key section's numbers and its index of key blocks, checked to add up.
TKeySection ReadKeySection(const TByteSource& source, const THeader& header);

// Each key of one key block in the file's order: (record offset, key bytes as written).
void ForEachKey(const TByteSource& source, const THeader& header, const TKeyBlock& block,
                const std::function<void(std::uint64_t, std::string_view)>& key);

struct TRecordBlock {
  std::uint64_t offset = 0;  // in the file
  std::uint64_t compSize = 0;
  std::uint64_t start = 0;  // in all records decompressed one after another
  std::uint64_t decompSize = 0;
};

// The record section's index, checked against the file.
std::vector<TRecordBlock> ReadRecordIndex(const TByteSource& source, const THeader& header,
                                          std::uint64_t at);

// A compressed block (type, checksum, data) opened to exactly decompSize bytes.
std::string OpenBlock(std::string_view block, std::uint64_t decompSize);

// The bytes [start, start + size) of all records decompressed one after another, read from
// the blocks that hold them; size is capped at kMaxBlock. blocks are sorted by start. last
// keeps the block opened last, to serve the next read of the same block. A block to be opened
// spends its compressed and decompressed sizes from budget (ReadBudget.h).
struct TOpenedBlock {
  std::uint64_t start = ~0ull;
  std::string bytes;
};
std::string ReadRecords(const TByteSource& source, const std::vector<TRecordBlock>& blocks,
                        std::uint64_t start, std::uint64_t size, TOpenedBlock& last,
                        std::uint64_t* budget = nullptr);

// Key index scrambling of Encrypted="2" undone in place; checksum is the block's 4 bytes.
void Unscramble(std::string& data, std::string_view checksum);

// StyleSheet's `n` markers replaced by their texts.
std::string ApplyStyles(std::string_view text,
                        const std::map<int, std::pair<std::string, std::string>>& styles);

}  // namespace userdict::mdict
