#pragma once

// The parts of a StarDict dictionary, read from bytes: the .ifo's keys, the word lists of the
// .idx and .syn, and an entry's typed fields turned into our HTML. Each throws
// EUserDictionary naming the file it is given.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace userdict::stardict {

struct TIfo {
  std::string version;
  std::string bookname;
  std::uint64_t wordcount = 0;
  std::uint64_t synwordcount = 0;  // 0: not given
  std::uint64_t idxfilesize = 0;   // 0: not given
  int offsetBits = 32;
  std::string sametypesequence;
};

TIfo ParseIfo(std::string_view text, const std::filesystem::path& file);

// StarDict's order of headwords: ASCII letters folded, bytes unsigned. Equal words in this
// order are the same word to a look-up.
int FoldCompare(std::string_view a, std::string_view b);
// Strings a user's file may hand us: well-formed UTF-8 without NUL.
bool IsUtf8(std::string_view text);

// A .idx (each word followed by tailBytes of offset and size) or .syn (a 4-byte entry
// number), kept as read with each word's position, in the file's order and in look-up order.
// count: the number of words the .ifo gives (0: not given); a list of another length is
// refused, one longer as soon as its extra word is reached.
class TWordList {
 public:
  TWordList() = default;
  TWordList(std::string bytes, std::size_t tailBytes, std::uint64_t count,
            const std::filesystem::path& file);
  std::size_t Count() const { return starts_.size(); }
  std::string_view Word(std::size_t i) const;
  // The bytes after the word's NUL (tailBytes of them).
  const unsigned char* Tail(std::size_t i) const;
  // The numbers, in the file's order, of the words equal to word in StarDict's order.
  std::vector<std::uint32_t> Find(std::string_view word) const;
  // The numbers of at most limit words that begin with prefix in StarDict's order, in look-up
  // order; a word written the same as one already given is left out.
  std::vector<std::uint32_t> FindStarting(std::string_view prefix, std::size_t limit) const;

 private:
  std::string bytes_;
  std::vector<std::uint32_t> starts_;
  std::vector<std::uint32_t> sorted_;  // empty when the file is in order already
};

// The longest .idx or .syn a word count allows: StarDict's words are shorter than 256 bytes,
// and this leaves room for files that stretch that.
inline constexpr std::uint64_t kMaxWordBytes = 1024;
std::uint64_t MaxListBytes(std::uint64_t count, std::size_t tailBytes);

std::uint32_t Be32(const unsigned char* p);
std::uint64_t Be64(const unsigned char* p);

// One entry's data: its fields as sametypesequence (or each field's own type) says, each
// turned into HTML. Binary fields (upper case: sound, picture) are left out.
std::string FieldsToHtml(std::string_view data, std::string_view sametypesequence,
                         const std::filesystem::path& file);
std::string XdxfToHtml(std::string_view xdxf);
std::string PangoToHtml(std::string_view markup);

}  // namespace userdict::stardict
