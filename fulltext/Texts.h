#pragma once

// The texts the full-text search reads: the blocks of our entries' markup that say something
// (translations, senses, examples, phrases, notes on near words), and the plain text of a user
// dictionary's HTML article.

#include <string>
#include <string_view>
#include <vector>

namespace fulltext {

struct TBlock {
  unsigned ordinal = 0;  // the block's place among the entry's top-level blocks, from 0
  std::string text;      // plain UTF-8
};

// The searchable blocks of one entry's markup (UTF-8).
std::vector<TBlock> EntryBlocks(std::string_view markup);

// An HTML fragment as plain text: tags gone (a block's end is a line break), scripts and styles
// dropped, character references decoded, blanks folded. At most maxBytes bytes are read.
std::string PlainText(std::string_view html, std::size_t maxBytes = 256 * 1024);

// text with its pronunciations made blanks, byte for byte: a run of IPA (a word holding a
// character of its own, such as ə or ˈ) and a run between slashes (/twi:n/). They are no words
// a search looks for, and their pieces would each be a term of their own.
std::string WithoutPronunciations(std::string text);

// The sentence of text around the bytes [begin, end): from the last sentence end before it to
// the next one after it, at most about maxBytes, cut at blanks or characters.
std::string_view SentenceAround(std::string_view text, std::size_t begin, std::size_t end,
                                std::size_t maxBytes = 600);

}  // namespace fulltext
