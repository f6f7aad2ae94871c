#pragma once

// The user's dictionaries' articles as a part of our entry page: "n 部词典" above them, then
// each dictionary under a bar with its title that folds it away. The page is GBK; what GBK
// cannot hold is written as a numeric character reference.

#include <QString>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "shelf/Shelf.h"

namespace shelf {

// The fragment of a bar's link: "#" + this + the dictionary's id folds or unfolds it.
inline constexpr std::string_view kFoldLink = "qinghe:fold:";
// The scheme of a resource an article names (an image of a StarDict res/ folder):
// "userres:ID/NAME".
inline constexpr std::string_view kResourceScheme = "userres";

// The fragment of a recording's link: "#" + this + ID + "/" + the name as the article writes
// it, percent-encoded. A fragment, so that the view never hands it to the desktop.
inline constexpr std::string_view kSoundLink = "qinghe:sound:";

// The dictionary id of a fold link's fragment; 0 when it is none.
int FoldTarget(const QString& fragment);

struct TSoundTarget {
  int id = 0;
  QString name;  // as the article writes it after "sound://"
};
// The recording a sound link's fragment (decoded) names; none when it is no such link.
std::optional<TSoundTarget> SoundTarget(const QString& fragment);

// text as GBK bytes, each character GBK lacks as "&#N;".
std::string ToGbkWithReferences(const QString& text);

// An article's HTML made fit for our view (ArticleContent): entry:// and bword:// links become
// links to the word ("#word", which the view looks up), sound:// links name the recording with
// its dictionary (kSoundLink), and images named without a scheme are asked of the dictionary
// through kResourceScheme; outside addresses and our own links are dropped, and the markup
// comes out balanced.
QString OurLinks(const QString& html, int id);

// The section for our page. count is the number of dictionaries with articles (those shown
// elsewhere included); folded holds the ids shown folded. Empty when count is 0.
std::string PageSection(int count, const std::vector<TFound>& inPage, const std::set<int>& folded);
// The section's place while the articles are still being read (GBK).
std::string PendingSection();

}  // namespace shelf
