// The readers of the usage notes, the word roots, the tagger lexicon and WordNet's sense tag
// counts. The first byte picks the reader; the rest is its file.
#include "tests/fuzz/parsers/ParserFuzz.h"
#include "tools/dictbuild/Notes.h"
#include "tools/dictbuild/PartOfSpeech.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const auto rest = parserfuzz::Bytes(data + 1, size - 1);
  switch (data[0] % 4) {
    case 0:
      return parserfuzz::Refusing(
          [&] { enci::ReadResemble(parserfuzz::Put("resemble.txt", rest)); });
    case 1:
      return parserfuzz::Refusing(
          [&] { enci::ReadWordRoots(parserfuzz::Put("wordroot.txt", rest)); });
    case 2:
      parserfuzz::Put("tags.js", "export const tags = [\n  'NN',\n  'VB',\n  'JJ|IN'\n]\n");
      parserfuzz::Put("words.js", rest);
      return parserfuzz::Refusing([] { enci::ReadTagLexicon(parserfuzz::Folder()); });
    default:
      return parserfuzz::Refusing(
          [&] { enci::ReadSenseTagCounts(parserfuzz::Put("index.sense", rest)); });
  }
}
