#pragma once

// An article of a user's dictionary made into content of our page: what the dictionary means
// (its words, its recordings, its pictures) works, and nothing else of its markup does. No
// outside address (file:, http:, https:, any other scheme, "//host") survives as a picture or a
// link target, though a link's text stays; the article cannot write our own links (fragments
// "#qinghe:...") or schemes, nor close the containers it is put in: its markup comes out
// balanced, only its own elements closed. Scripts, styles, frames and forms go with their
// content; attributes other than a few that only format are dropped.

#include <string>
#include <string_view>

namespace shelf {

// html: the article as the reader gives it (UTF-8). id: its dictionary on the shelf, named in
// the sound and picture links. entry:// and bword:// become "#word" links, sound:// our
// recording fragment, a picture named without a scheme our resource scheme.
std::string ArticleContent(std::string_view html, int id);

}  // namespace shelf
