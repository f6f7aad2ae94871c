#pragma once

// Dictionaries the user owns (MDict .mdx/.mdd, StarDict .ifo/.idx/.dict), read beside ours.
// Opening reads only what look-ups need; articles and resources are read on demand. The
// user's files are never written. Text comes out as UTF-8 whatever the file's encoding.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "store/UserError.h"

namespace userdict {

// Every failure to read a user's file. The message names the file and says why, in Chinese
// for the user ("无法读取词典文件 “…”：…").
class EUserDictionary : public EUserError {
 public:
  // message: UTF-8.
  explicit EUserDictionary(const std::string& message)
      : EUserError(QString::fromStdString(message), message) {}
};

enum class TFormat { MDict, StarDict };

struct TArticle {
  std::string headword;  // as the file writes it
  // An HTML fragment: @@@LINK= redirects followed, MDict's compact style sheet applied,
  // StarDict's typed fields turned into HTML. Links keep the file's own schemes
  // (entry://, bword://, sound://) and resource names.
  std::string html;
};

struct TOpenOptions {
  // Where indexes of ours that speed up look-ups may be cached; empty: none is kept.
  std::filesystem::path cacheFolder;
  // Called now and then while such an index is built, on the opening thread; it may wait
  // (a background indexing holds back while the user types).
  std::function<void()> pause = {};
};

// One opened dictionary. Opening may run off the interface thread. Articles() and Resource()
// may be called from any thread, several at once (each takes its turn); the rest only reads
// and may be called from any thread at any time.
class TUserDictionary {
 public:
  virtual ~TUserDictionary() = default;
  virtual TFormat Format() const = 0;
  virtual std::filesystem::path File() const = 0;  // the .mdx or .ifo
  virtual std::string Title() const = 0;
  virtual std::uint64_t HeadwordCount() const = 0;
  // The articles of a word, matched as the file says (its case sensitivity and stripped
  // keys; StarDict's case-folded order and .syn); empty when the word is not there.
  virtual std::vector<TArticle> Articles(std::string_view word) const = 0;
  // The articles of a word as Articles() gives them, for a thread that must not wait: nullopt
  // when reading them would read or inflate more than budget bytes not at hand already (a
  // record block or chunk the last read opened is at hand), or another thread is reading
  // this dictionary's articles; only for a word it has, so that nullopt means articles will
  // come. The reader that has nothing to inflate answers at once.
  virtual std::optional<std::vector<TArticle>> ArticlesWithin(std::string_view word,
                                                              std::uint64_t budget) const {
    (void)budget;
    return Articles(word);
  }
  // At most limit headwords, as the file writes them, whose look-up form begins with that of
  // prefix (matched as Articles matches a word), in the order of the file's keys; each
  // headword once. Offered while the user types. A reader that cannot list its keys offers
  // none.
  virtual std::vector<std::string> HeadwordsStarting(std::string_view prefix,
                                                     std::size_t limit) const {
    (void)prefix;
    (void)limit;
    return {};
  }
  // Every headword once, as the file writes it, in the order of its keys from the key
  // numbered from on (the numbers count every key, so a headword's number is stable while the
  // file is): take(number, headword) until it says no. For reading every article in turn.
  virtual void ForEachHeadword(
      std::uint64_t from,
      const std::function<bool(std::uint64_t number, const std::string& headword)>& take) const {
    (void)from;
    (void)take;
  }
  // A resource named as an article names it ("img/a.png", "\\a.png", "/a.png", URL-encoded
  // or not); nullopt when the dictionary has none of that name.
  virtual std::optional<std::string> Resource(std::string_view name) const = 0;
};

// Opens by the file's ending (.mdx, .ifo; any case). Throws EUserDictionary.
std::unique_ptr<TUserDictionary> Open(const std::filesystem::path& file,
                                      const TOpenOptions& options = {});

// The formats' own openers, which Open() chooses between.
std::unique_ptr<TUserDictionary> OpenMdict(const std::filesystem::path& mdx,
                                           const TOpenOptions& options);
std::unique_ptr<TUserDictionary> OpenStarDict(const std::filesystem::path& ifo,
                                              const TOpenOptions& options);

// The message of a file that cannot be read: "无法读取词典文件 “FILE”：WHY".
std::string FileError(const std::filesystem::path& file, std::string_view why);

}  // namespace userdict
