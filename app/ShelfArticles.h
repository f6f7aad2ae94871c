#pragma once

// The user's own dictionaries in the main window (the window's handlers are Tflexora's, in
// ShelfArticles.cpp); what they need that the rest of the window shares.

#include <string>
#include <vector>

namespace app {

// The words whose articles in the user's dictionaries follow an entry (UTF-8): its headword,
// and the word it is a form of (went -> go).
std::vector<std::string> UserWordsOf(const std::string& titleGbk, const std::string& entryGbk);

}  // namespace app
