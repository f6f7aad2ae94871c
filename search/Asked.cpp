#include "search/Asked.h"

namespace search::indexed {
namespace {

// The longest limit a search is read through the indexes with; beyond it (never asked by the
// program) the statement runs as written.
constexpr std::size_t kMaxIndexedLimit = 999999999;

}  // namespace

std::optional<TAsked> Asked(const TSearchStatement& search, TQuickMode mode) {
  if (search.mode != mode || !search.limit || *search.limit > kMaxIndexedLimit ||
      search.text.find('\0') != std::string::npos) {
    return std::nullopt;
  }
  return TAsked{search.text, *search.limit};
}

}  // namespace search::indexed
