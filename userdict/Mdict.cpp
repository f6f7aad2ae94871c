#include "userdict/UserDictionary.h"

namespace userdict {

std::unique_ptr<TUserDictionary> OpenMdict(const std::filesystem::path& mdx,
                                           const TOpenOptions&) {
  throw EUserDictionary(FileError(mdx, "MDict 词典尚不能读取"));
}

}  // namespace userdict
