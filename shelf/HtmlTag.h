#pragma once

// The tags of an article's HTML as the shelf reads them: a name, its attributes as written, and
// where the tag ends; and the one walk through them that the shelf's cleaners share, each with
// a policy of its own. Enough for the articles' links and for making them plain; no parser.

#include <cstddef>
#include <initializer_list>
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
  // Written "<name .../>": to a browser no end but of a void element; the cleaner decides.
  bool SelfClosed() const { return !attributes.empty() && attributes.back() == '/'; }
};

// The tag starting at html[at] == '<'; none when what follows is no tag (no letter after "<"
// or "</"). A tag without its '>' (outside quotes) runs to the end and is not complete.
std::optional<THtmlTag> TagAt(std::string_view html, std::size_t at);

// Whether name is one of names (tag and attribute names, lower case).
bool OneOf(std::string_view name, std::initializer_list<std::string_view> names);

// What one cleaner keeps of an article and how it writes it. The walk is the same for every
// cleaner: comments, declarations and processing instructions go; scripts, styles, frames,
// media and forms go with what they hold; a tag cut off at the end is no element; an end tag
// closes only what the article opened (and what it opened inside), never what the cleaner's
// caller put around it; and what the article left open is closed at the end.
class TTagPolicy {
 public:
  virtual ~TTagPolicy() = default;
  // Text up to the next tag, or a '<' alone that starts none: the policy escapes it.
  virtual void Text(std::string_view text, std::string& out) = 0;
  // A complete start tag of an element not dropped, written into out or left out; true when
  // the element is now open, to be closed by its end tag or at the end.
  virtual bool Start(const THtmlTag& tag, std::string& out) = 0;
};

// html cleaned as policy says, its markup balanced.
std::string WalkTags(std::string_view html, TTagPolicy& policy);

}  // namespace shelf
