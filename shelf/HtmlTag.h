#pragma once

// The tags of an article's HTML as the shelf reads them: a name, its attributes as written, and
// where the tag ends. Enough for the articles' links and for making them plain; no parser.

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// Whether name is one of names (tag and attribute names, lower case).
bool OneOf(std::string_view name, std::initializer_list<std::string_view> names);

// Elements left out with everything they hold: scripts, styles, frames, media, forms.
bool DroppedElement(std::string_view name);
// Elements whose content is text up to their own end tag, whatever it looks like.
bool RawTextElement(std::string_view name);
// Where the element starting before from ends: past the end tag that closes it, counting
// elements of the same name opened inside; the end of the text when none does.
std::size_t ElementEnd(std::string_view html, std::size_t from, std::string_view name);

// Where a comment, declaration or processing instruction starting at html[at] == '<' ends;
// 0 when none starts there.
std::size_t NonElementEnd(std::string_view html, std::size_t at);

// The elements a cleaner has written and not yet closed, innermost last. A closing tag closes
// its element and those opened inside it; a stray one is dropped without a walk down the stack,
// which would make many of them quadratic, and never closes what the cleaner's caller opened.
class TOpenElements {
 public:
  void Open(const std::string& name);
  // Writes the end tags of name and of those inside it; nothing when none of name is open.
  void Close(std::string_view name, std::string& out);
  void CloseAll(std::string& out);

 private:
  void CloseInnermost(std::string& out);
  std::vector<std::string> open_;
  std::map<std::string, std::size_t, std::less<>> count_;
};

}  // namespace shelf
