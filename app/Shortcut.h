#pragma once

// The desktop shortcut, and the byte-wise path handling it needs. Paths are GBK bytes: a delimiter
// byte that is the second byte of a double-byte character is not a delimiter.

#include <cstddef>
#include <string>
#include <string_view>

namespace ui {
class IShellLinks;
}

namespace app {

// A shell link to target named linkName (when empty, target's name without its extension) in
// directory, or in the special folder number folder (-1 with no directory: the desktop). False
// when target or the folder is missing or the link is not saved. links is asked only once
// target is found.
bool CreateShortcut(ui::IShellLinks* links, const std::string& target, const std::string& linkName,
                    const std::string& directory, int folder);

// The characters that end a folder name in a path: "\" and ":" on Windows, "/" elsewhere.
std::string_view PathDelimiters();

// The folder separator alone: "\" on Windows, "/" elsewhere; a drive's ":" is not one.
std::string_view PathSeparator();

// Index of the last byte of text that is one of delimiters and not the trail byte of a
// double-byte character; npos when there is none.
std::size_t LastDelimiter(std::string_view text, std::string_view delimiters);

// The path with one trailing delimiter removed, if it ends in one.
std::string ExcludeTrailingDelimiter(const std::string& path, std::string_view delimiters);

}  // namespace app
