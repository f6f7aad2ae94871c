// A whole MDict file from any bytes: opened as a .mdx with a cache folder (the index built
// and written), its words looked up, then opened again from the cache and looked up the same.
// Each ends in articles or EUserDictionary, and both openings give the same articles.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "userdict/UserDictionary.h"

namespace {

namespace fs = std::filesystem;

// One folder per fuzzing process, removed when it ends.
struct TFolder {
  TFolder() : path(fs::temp_directory_path() / ("qinghe-fuzz-mdict-" + std::to_string(getpid()))) {
    fs::create_directories(path);
  }
  ~TFolder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  fs::path path;
};

std::vector<std::string> Look(const userdict::TUserDictionary& d) {
  std::vector<std::string> out;
  for (const char* word : {"a", "apple", "Apple", "b", "中文", "", "zebra"}) {
    for (const auto& a : d.Articles(word)) out.push_back(a.headword + "\n" + a.html);
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const TFolder dir;
  const fs::path mdx = dir.path / "d.mdx";
  const fs::path cache = dir.path / "cache";
  std::error_code ec;
  fs::remove_all(cache, ec);
  {
    std::ofstream out(mdx, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  std::vector<std::string> first;
  try {
    first = Look(*userdict::Open(mdx, {cache}));
  } catch (const userdict::EUserDictionary&) {
    return 0;
  }
  try {
    if (Look(*userdict::Open(mdx, {cache})) != first) std::abort();
  } catch (const userdict::EUserDictionary&) {
    std::abort();  // read once, refused from its own cache
  }
  return 0;
}
