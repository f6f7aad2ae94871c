#pragma once

// What a flash card takes from the user's dictionaries: the recording of its word, copied into
// a media folder under a name of its own, and an article made plain enough for a card.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "shelf/RecordingChoice.h"
#include "userdict/UserDictionary.h"

namespace shelf {

// An article's HTML made fit for a card: only plain formatting elements, without attributes
// (but a table cell's spans); scripts, style sheets, frames, forms, pictures and media left out
// with what they hold; links turned into their text; comments dropped; a stray '<', '>', '"' or
// '&' written as its reference; elements left open closed at the end; blanks folded.
std::string CardArticle(std::string_view html);

// The media file name of a word's recording: the program's name, the word in letters and
// digits, a short hash of the whole word (so two words written alike stay apart), and the
// recording's own ending. Nothing in it that a media folder or a [sound:] reference minds.
std::string MediaFileName(std::string_view word, std::string_view resourceName);

struct TCardExtras {
  std::string sound;    // the file written into the media folder; empty: none
  std::string article;  // the first dictionary's articles, cleaned; empty: none
};

struct TExtrasRequest {
  bool sound = false;
  bool article = false;
  TAccent accent = TAccent::British;
  std::filesystem::path mediaFolder;  // made when the first recording is written
};

// For each word: the recording RecordingOf chooses among the dictionaries (in the user's
// order), written into the media folder, and the articles of the first dictionary that has the
// word. A damaged article or recording counts as none. After each word progress(done) is asked
// whether to go on; false stops, leaving the words after it without extras. Throws
// std::runtime_error (the reason, in Chinese) when a media file cannot be written.
std::vector<TCardExtras> ReadExtras(
    const std::vector<const userdict::TUserDictionary*>& dictionaries,
    const std::vector<std::string>& words, const TExtrasRequest& request,
    const std::function<bool(std::size_t)>& progress = nullptr);

}  // namespace shelf
