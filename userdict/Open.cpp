/*
 * Chooses the reader for a dictionary file from its extension, matched without regard to ASCII
 * case, and gives each failure a message that names the file.
 */
#include <algorithm>

#include "userdict/UserDictionary.h"

namespace userdict {

// Every reader builds its error text here, so each message starts with the file's path (the path's
// native narrow form) and then gives the reason.
std::string FileError(const std::filesystem::path& file, std::string_view why) {
  return "无法读取词典文件 “" + file.string() + "”：" + std::string(why);
}

std::unique_ptr<TUserDictionary> Open(const std::filesystem::path& file,
                                      const TOpenOptions& options) {
  std::string ext = file.extension().string();
  // Only ASCII A–Z are folded, so ".MDX" and ".Ifo" match and other bytes pass unchanged. A name
  // with no extension gives an empty string and ends in the throw.
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) {
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  });
  if (ext == ".mdx") return OpenMdict(file, options);
  if (ext == ".ifo") return OpenStarDict(file, options);
  throw EUserDictionary(FileError(file, "不是 MDict（.mdx）或 StarDict（.ifo）词典"));
}

}  // namespace userdict
