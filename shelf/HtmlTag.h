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

// Elements left out with everything they hold: scripts, styles, frames, media, forms.
bool DroppedElement(std::string_view name);
// Elements whose content is text up to their own end tag, whatever it looks like.
bool RawTextElement(std::string_view name);
// Where the element starting before from ends: past the end tag that closes it, counting
// elements of the same name opened inside; the end of the text when none does.
std::size_t ElementEnd(std::string_view html, std::size_t from, std::string_view name);

}  // namespace shelf
