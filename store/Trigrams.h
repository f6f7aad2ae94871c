#pragma once

// The trigram index of the word index: for every run of three characters, the headwords that
// hold it. A character is what gbk::CharLen cuts, a one-byte one upper-cased
// (gbk::UpperAscii), so that a title the GBK like matches holds every trigram of each literal
// run of the pattern, whatever the case of its letters.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace store {

// A character's bytes as the index keys it: one-byte characters upper-cased.
std::string FoldedChar(std::string_view bytes);

// Every trigram of text's characters, each once, sorted.
std::vector<std::string> Trigrams(std::string_view text);
// The same for runs of two characters.
std::vector<std::string> Bigrams(std::string_view text);

// The keys of text's starts in enci_starts: its first character folded, its first two, and so
// on up to most characters or the whole text.
std::vector<std::string> StartKeys(std::string_view text, std::size_t most);
// The keys of text's ends in enci_ends: its last character folded, its last two with the last
// first, and so on up to most characters or the whole text. The characters are text's own, cut
// from its start as the like cuts them.
std::vector<std::string> EndKeys(std::string_view text, std::size_t most);

// Ids in ascending order as the index stores them: each one's difference from the one before
// (the first's from 0), modulo 2^64, as a LEB128 number.
std::string EncodeIds(const std::vector<std::int64_t>& ascending);
// Raises ESQLiteException for bytes that end inside a number.
std::vector<std::int64_t> DecodeIds(std::string_view bytes);

// Headwords in ascending id order, packed into one value with their titles, so that a list of
// thousands costs one read of a few adjacent pages instead of a page of enci for each:
// how many headwords the list stands for (holders; more than it keeps when it was cut), how
// many it keeps and the last kept one's id (0 for none), then each kept one's id as in EncodeIds,
// its title's length and its bytes, those compressed with deflate where that makes them smaller.
struct TPackedRow {
  std::int64_t id;
  std::string_view title;
};
std::string PackRows(std::size_t holders, const std::vector<TPackedRow>& ascending);

// The two numbers at the head of a packed list, read without the rows.
struct TPackedHead {
  std::size_t holders = 0;
  std::size_t kept = 0;
  std::int64_t last = 0;  // the last kept id
  bool Cut() const { return holders > kept; }
};
// Raises ESQLiteException for bytes that are not a packed list.
TPackedHead PackedHead(std::string_view packed);

// A packed list read back. The titles point into the list's own bytes.
class TPackedRows {
 public:
  // Raises ESQLiteException for bytes that are not a packed list.
  explicit TPackedRows(std::string_view packed);
  TPackedRows(const TPackedRows&) = delete;
  TPackedRows& operator=(const TPackedRows&) = delete;

  std::size_t Holders() const { return holders_; }
  const std::vector<TPackedRow>& Rows() const { return rows_; }
  // Whether headwords after the last kept one hold the key too.
  bool Cut() const { return holders_ > rows_.size(); }

 private:
  std::size_t holders_ = 0;
  std::string bytes_;
  std::vector<TPackedRow> rows_;
};

}  // namespace store
