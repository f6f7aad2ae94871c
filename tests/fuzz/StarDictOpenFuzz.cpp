// A whole StarDict dictionary from any bytes: .ifo, .idx, .syn and .dict, split at "#--#"
// (a part that starts like gzip is written as .idx.gz or .dict.dz). Opening and looking up
// the index's words end in articles or EUserDictionary, and never write the files.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "userdict/UserDictionary.h"

namespace {

namespace fs = std::filesystem;

void Write(const fs::path& file, std::string_view bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// One folder per fuzzing process, removed when it ends.
struct TFolder {
  TFolder()
      : path(fs::temp_directory_path() / ("qinghe-fuzz-stardict-" + std::to_string(getpid()))) {
    fs::create_directories(path / "res");
    Write(path / "res" / "a.png", "picture");
  }
  ~TFolder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  fs::path path;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view in(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> parts;
  for (std::size_t from = 0;;) {
    const auto at = in.find("#--#", from);
    parts.push_back(in.substr(from, at == std::string_view::npos ? at : at - from));
    if (at == std::string_view::npos) break;
    from = at + 4;
  }
  parts.resize(4);
  static const TFolder dir;
  const fs::path& folder = dir.path;
  for (const char* name : {"d.ifo", "d.idx", "d.idx.gz", "d.syn", "d.dict", "d.dict.dz"})
    fs::remove(folder / name);
  const auto gz = [](std::string_view p) { return p.starts_with("\x1f\x8b"); };
  Write(folder / "d.ifo", parts[0]);
  Write(folder / (gz(parts[1]) ? "d.idx.gz" : "d.idx"), parts[1]);
  if (!parts[2].empty()) Write(folder / "d.syn", parts[2]);
  Write(folder / (gz(parts[3]) ? "d.dict.dz" : "d.dict"), parts[3]);
  try {
    const auto d = userdict::Open(folder / "d.ifo");
    std::size_t words = 0;
    for (std::size_t from = 0; from < parts[1].size() && words < 16; ++words) {
      const auto zero = parts[1].find('\0', from);
      d->Articles(parts[1].substr(from, zero == std::string_view::npos ? zero : zero - from));
      from = zero == std::string_view::npos ? parts[1].size() : zero + 9;
    }
    d->Articles("a");
    if (d->Resource("A.PNG") != std::optional<std::string>("picture")) std::abort();
    if (d->Resource("../d.ifo")) std::abort();
  } catch (const userdict::EUserDictionary&) {
  }
  return 0;
}
