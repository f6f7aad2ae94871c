#pragma once

// A small StarDict writer of the tests' own: .ifo, .idx or .idx.gz with 32- or 64-bit
// offsets, .syn, .dict or .dict.dz (its chunk table written here), typed fields with or
// without sametypesequence, and a res/ folder.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace userdict::test {

struct TStarDictEntry {
  std::string headword;
  std::vector<std::pair<char, std::string>> fields;  // type, data; in sametypesequence's order
  std::vector<std::string> synonyms;
};

struct TStarDictOptions {
  std::string bookname = "Test";
  std::string version = "2.4.2";
  bool idxGz = false;
  bool dictDz = false;
  bool offsets64 = false;  // with version 3.0.0
  std::string sametypesequence;
  std::uint16_t chunkLength = 64;
  std::map<std::string, std::string> resources;  // res/ name, bytes
  std::string extraIfo;                          // lines added to the .ifo as they are
};

// Writes folder/name.ifo and its files; returns the .ifo's path.
std::filesystem::path WriteStarDict(const std::filesystem::path& folder, const std::string& name,
                                    std::vector<TStarDictEntry> entries,
                                    const TStarDictOptions& options);

// StarDict's order: ASCII case folded first, then the bytes.
bool StarDictLess(std::string_view a, std::string_view b);
std::string Gzip(std::string_view data);
std::string Dictzip(std::string_view data, std::uint16_t chunkLength);
std::string Be32Bytes(std::uint32_t n);
// A 1x1 PNG of one colour.
std::string TinyPng(unsigned char red);
std::string ReadFile(const std::filesystem::path& file);
void WriteFile(const std::filesystem::path& file, std::string_view bytes);

}  // namespace userdict::test
