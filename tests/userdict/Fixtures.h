#pragma once

// Small dictionaries written by the tests themselves, in every form the readers take.

#include <filesystem>
#include <string>
#include <vector>

namespace userdict::test {

struct TFixture {
  std::filesystem::path file;          // the .mdx or .ifo
  std::vector<std::string> words;      // headwords it holds (UTF-8)
  std::vector<std::string> resources;  // resource names it holds (.mdd or res/)
};

// Each writes its set of fixture files into folder (created) and lists them.
std::vector<TFixture> WriteMdictFixtures(const std::filesystem::path& folder);
std::vector<TFixture> WriteStarDictFixtures(const std::filesystem::path& folder);

}  // namespace userdict::test
