// userdict-fixtures FOLDER: writes every fixture dictionary of the tests into FOLDER and lists
// them, one line each: the file, then its words and resources, tab-separated, a resource
// marked "res:".

#include <cstdio>
#include <exception>

#include "tests/userdict/Fixtures.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: userdict-fixtures FOLDER\n", stderr);
    return 2;
  }
  try {
    auto fixtures = userdict::test::WriteMdictFixtures(argv[1]);
    for (auto& f : userdict::test::WriteStarDictFixtures(argv[1])) fixtures.push_back(std::move(f));
    for (const auto& f : fixtures) {
      std::string line = f.file.string();
      for (const auto& w : f.words) line += "\t" + w;
      for (const auto& r : f.resources) line += "\tres:" + r;
      std::puts(line.c_str());
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "userdict-fixtures: %s\n", e.what());
    return 1;
  }
  return 0;
}
