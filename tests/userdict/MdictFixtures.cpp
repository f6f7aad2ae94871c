#include "tests/userdict/Fixtures.h"

namespace userdict::test {

std::vector<TFixture> WriteMdictFixtures(const std::filesystem::path&) { return {}; }

}  // namespace userdict::test
