#pragma once

// The tags of an article's HTML as the shelf reads them: a name, its attributes as written, and
// where the tag ends. Enough for the articles' links and for making them plain; no parser.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace shelf {

struct THtmlTag {
  std::size_t end = 0;     // one past '>'
  std::string name;        // lower case, without '/'
  bool closing = false;    // </name>
  bool complete = true;    // its '>' was found
  std::string attributes;  // the raw text between the name and '>'
};

// The tag starting at html[at] == '<'; none when what follows is no tag (no letter after "<"
// or "</"). A tag without its '>' (outside quotes) runs to the end and is not complete.
std::optional<THtmlTag> TagAt(std::string_view html, std::size_t at);

}  // namespace shelf
