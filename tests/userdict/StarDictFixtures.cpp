#include "tests/userdict/Fixtures.h"

namespace userdict::test {

std::vector<TFixture> WriteStarDictFixtures(const std::filesystem::path&) { return {}; }

}  // namespace userdict::test
