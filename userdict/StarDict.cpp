#include "userdict/UserDictionary.h"

namespace userdict {

std::unique_ptr<TUserDictionary> OpenStarDict(const std::filesystem::path& ifo,
                                              const TOpenOptions&) {
  throw EUserDictionary(FileError(ifo, "StarDict 词典尚不能读取"));
}

}  // namespace userdict
