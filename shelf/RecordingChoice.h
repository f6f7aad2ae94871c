#pragma once

// The recorded pronunciations in the user's dictionaries' articles: their sound:// links, which
// accent each one is where the article tells, and the one recording to play for a word.

#include <QString>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shelf/Shelf.h"

namespace shelf {

enum class TAccent { British, American };

struct TSoundLink {
  std::string name;  // as the link writes it after "sound://", character references undone
  std::optional<TAccent> accent;  // none when neither the name nor the markup around tells
};

// The sound:// links of an article's HTML, in the order they appear.
std::vector<TSoundLink> SoundLinks(std::string_view html);

struct TRecording {
  int source = 0;  // the dictionary's id on the shelf
  QString title;   // the dictionary's title
  std::string name;  // the resource's name, as its link writes it
  std::optional<TAccent> accent;
};

// The recording to play for word among the articles found (in the user's order): the first
// dictionary whose articles of that very word (not of its lemma) link a sound; there, among
// the links that name the word (when some do, since the others are likely examples), the first
// of the preferred accent, else the first. None when no dictionary has one.
std::optional<TRecording> RecordingOf(const std::vector<TFound>& found, std::string_view word,
                                      TAccent preferred);

}  // namespace shelf
