#pragma once

// One look-up, whoever asks: the search box, the quick search, a row of the list, a word handed
// in, the wordbook, the selection popup. A request goes in as text (QString) and one value
// comes out, which the windows only draw; GBK stays below, in the statements, the stores and
// the page bytes. No widgets: the look-up is tested and measured without a window.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "lookup/FullText.h"
#include "search/Query.h"
#include "shelf/Shelf.h"

class TSQLiteDatabase;
namespace fulltext {
class TLibrary;
}

// The look-up state the windows share; all empty or zero at program start.
struct TLookupState {
  std::string CurrentEntryId;  // id of the entry on show (decimal digits)
  std::string CurrentWord;     // headword of the entry on show, GBK bytes as stored
  std::string SearchTerm;      // last search text, trimmed
  int PageCounter = 0;         // number of the page file last written, 0..10
  std::string PagePath;        // "html/" + PageCounter + ".html"
  bool VoiceChosen = false;    // the speech voice has been chosen in this run
};

namespace lookup {

// Fill modes: silent when nothing is found (the start-up listing, typing), or telling the
// user (a quick search).
inline constexpr int kSilent = 1;
inline constexpr int kTell = 2;

// The result list's new rows: the user's headwords offered first, then ours (GBK, cut to the
// list's byte widths, which is how the list keeps them).
struct TListRows {
  std::vector<shelf::TOffered> offered;
  std::vector<std::string> ids;
  std::vector<std::string> words;
  // Rows after these still to be read (ListInParts): how many, and what reads them on a
  // connection of its own, cut the same way, each row's id and word in turn. Null: none.
  std::size_t restCount = 0;
  std::function<std::vector<std::string>()> rest;
};

// What becomes of the suggestions under the search box.
enum class TSuggest { Keep, Close, Offer };

// The entry chosen.
struct TEntryShown {
  std::string id;  // empty: a word only the user's dictionaries have
  QString title;   // its headword, for the caption
  // Our page (GBK bytes, markup expanded). None when the entry store has no row for the id:
  // the caption and the state name the new entry, the page on show stays.
  std::optional<std::string> page;
  // The words whose articles in the user's dictionaries follow the page (UTF-8), and those
  // articles: found, or still being read (articles.pending) until the shelf's Arrived.
  std::vector<std::string> userWords;
  shelf::TLookUp articles;
};

// An entry's row of the word index: its id and headword (GBK), as stored.
struct TEntryRow {
  std::string id;
  std::string title;
};

// What one look-up changes, in the order the window draws it.
struct TLookedUp {
  bool emptyQuery = false;  // a quick search of nothing: the user is asked for a text
  bool rowsFound = false;   // the statement found rows (when one ran)
  bool ran = false;         // a statement ran
  TSuggest suggest = TSuggest::Keep;
  QStringList suggestions;        // with Offer
  std::optional<TListRows> list;  // none: the list stays as it is
  std::optional<TEntryShown> entry;
  // What ended the look-up after the list was chosen: drawn up to there, then raised.
  std::exception_ptr failure;
  bool ArticlesComing() const { return entry && entry->articles.pending; }
};

// The entry a selected, pointed at or handed-in text finds, without changing what the main
// window shows (the popup's look-up).
struct TFoundEntry {
  bool found = false;
  std::string term;       // the text as searched: trimmed GBK
  QString title;          // as stored
  std::string page;       // the page's bytes, markup expanded
  std::string entryText;  // the entry markup (GBK)
};

class TLookup {
 public:
  TLookup();
  ~TLookup();
  TLookup(const TLookup&) = delete;
  TLookup& operator=(const TLookup&) = delete;

  TLookupState LookupState;
  // The headword on show (LookupState.CurrentWord) as Qt text.
  QString Word() const;

  // Whether a long list of a typed word start comes with its first rows only and reads the
  // others when they are wanted (TListRows::rest): a list shows a screenful of rows at once.
  void ListInParts(bool on) { listInParts_ = on; }

  // The user's dictionaries the look-up also asks; null: none.
  void UseShelf(shelf::TShelf* shelf) { shelf_ = shelf; }
  shelf::TShelf* Shelf() const { return shelf_; }

  // The start values of a run: no voice chosen, no page written, no search text.
  void Start();

  // The search box's text changed: nothing when it trims to nothing, else the word-start
  // search, silent when nothing is found.
  TLookedUp Typed(const QString& text);
  // A quick search in mode; an empty text only empties the search term (emptyQuery), and no
  // mode only sets it.
  TLookedUp Quick(const QString& text, std::optional<search::TQuickMode> mode);
  // A word as the wordbook holds it, looked up exactly, untrimmed.
  TLookedUp Word(const QString& word);
  // Fills the list from statement and chooses its entry (mode kSilent or kTell).
  TLookedUp Fill(const search::TSearchStatement& statement, int mode);
  // Shows the entry of an entry statement ("... where id='N' limit 1").
  TLookedUp Show(const std::string& statement);
  // A row of the last list drawn was clicked: row counts the offered rows first; id is the
  // row's id field. Nothing when its entry is on show.
  TLookedUp Chosen(int row, const std::string& id);
  // The articles of the words, for the page on show folded or unfolded anew.
  shelf::TLookUp Articles(const std::vector<std::string>& words, shelf::TReader reader) const;

  // The full-text library 全文 searches; null: none.
  void UseFullText(fulltext::TLibrary* library) { fullText_ = library; }
  fulltext::TLibrary* FullTextLibrary() const { return fullText_; }
  // A 全文 search of text (lookup/FullText.cpp); the list and the entry stay as they are.
  TFullTextFound FullText(const QString& text);
  // A row of a 全文 search chosen: our entry, or the article of the user's dictionaries.
  TLookedUp FullTextChosen(const TFullTextRow& row);

  // The entry the search box would show for text, the state untouched. Store errors are raised.
  TFoundEntry Find(const QString& text) const;
  // Whether the search box's statement finds any row for text. Store errors are raised.
  bool HasRows(const QString& text) const;

  // The next file of the page ring (sameFile: the one on show, unless none was written yet),
  // relative to the page folder.
  const std::string& NextPageFile(bool sameFile);

 private:
  TLookedUp FillOn(TSQLiteDatabase& index, const search::TSearchStatement& statement, int mode);
  // Shows the entry of row: the state names it, its page is read and built.
  void ChooseEntry(const TEntryRow& row, TLookedUp& out);
  bool UserOnly(const std::string& termGbk, const std::string& wordUtf8, TLookedUp& out);
  bool HasOpenShelf() const;

  shelf::TShelf* shelf_ = nullptr;
  fulltext::TLibrary* fullText_ = nullptr;
  // The headwords of the user's dictionaries at the top of the last list (UTF-8).
  std::vector<std::string> offered_;
  bool listInParts_ = false;
};

// The words whose articles in the user's dictionaries follow an entry (UTF-8): its headword,
// and the word it is a form of (went -> go).
std::vector<std::string> UserWordsOf(const std::string& titleGbk, const std::string& entryGbk);

}  // namespace lookup
