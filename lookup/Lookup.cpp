#include "lookup/Lookup.h"

#include <utility>

#include "entry/Card.h"
#include "entry/PageBuilder.h"
#include "search/IndexedQuery.h"
#include "search/ListFill.h"
#include "search/StoreForm.h"
#include "search/Suggest.h"
#include "store/StoreTable.h"
#include "store/gob.h"
#include "ui/Gbk.h"

namespace lookup {

namespace {

// Headwords of each user's dictionary offered for a typed text that only they have: enough
// to fill the list a few times over; more letters narrow them.
constexpr std::size_t kOfferedPerDictionary = 100;

// The smallest row limit of the typing statements: a list this long may have cut off the
// word typed.
constexpr std::size_t kShortestLimit = 800;

// The rows of a list read at once when it comes in parts: more than a screenful of any window.
constexpr std::size_t kFirstListRows = 128;
// A list comes in parts only when its statement may give this many rows: a shorter one reads
// in less time than the statements that spare reading it.
constexpr std::size_t kLeastRowsInParts = 2000;

std::string Utf8(const std::string& gbk) { return ui::FromGbk(gbk).toStdString(); }

// The entry the list chose among rows (its id entryId): its id and headword from its row (or
// from exact, the row equal to the text, when given) where the id is the row key, else as the
// entry statement reads them, the same row again. None where that statement finds no row.
std::optional<TEntryRow> ChosenRow(TSQLiteDatabase& index,
                                   const std::vector<search::TFoundRow>& rows,
                                   const std::string& entryId,
                                   const search::TFoundRow* exact = nullptr) {
  if (search::IndexFormOf(index).idIsKey) {
    for (const search::TFoundRow& row : rows) {
      if (row.id == entryId) return TEntryRow{row.id, row.title};
    }
    if (exact && exact->id == entryId) return TEntryRow{exact->id, exact->title};
  }
  const std::unique_ptr<TSQLiteTable> word = index.GetTable(search::EntryStatement(entryId));
  if (word->Count() == 0) return std::nullopt;
  return TEntryRow{word->FieldAsString(word->FieldIndex("id")),
                   word->FieldAsString(word->FieldIndex("title"))};
}

// An entry's page: the template around its headword and text, the markup expanded (GBK).
std::string PageOf(const std::string& titleGbk, const std::string& textGbk) {
  return entry::ExpandMarkup(entry::BuildPage(titleGbk, textGbk));
}

}  // namespace

TLookup::TLookup() = default;
TLookup::~TLookup() = default;

QString TLookup::Word() const { return ui::FromGbk(LookupState.CurrentWord); }

void TLookup::Start() {
  LookupState.VoiceChosen = false;
  LookupState.PageCounter = 0;
  LookupState.SearchTerm.clear();
}

bool TLookup::HasOpenShelf() const { return shelf_ != nullptr && shelf_->HasOpen(); }

TLookedUp TLookup::Typed(const QString& text) {
  const std::string term = search::SearchText(ui::ToGbk(text));
  if (term.empty()) return {};
  LookupState.SearchTerm = term;
  return Fill(search::IncrementalSearch(term), kSilent);
}

TLookedUp TLookup::Quick(const QString& text, std::optional<search::TQuickMode> mode) {
  const std::string term = search::SearchText(ui::ToGbk(text));
  LookupState.SearchTerm = term;
  if (term.empty()) {
    TLookedUp none;
    none.emptyQuery = true;
    return none;
  }
  if (!mode) return {};
  return Fill(search::QuickSearch(*mode, term), kTell);
}

TLookedUp TLookup::Word(const QString& word) {
  const std::string text = ui::ToGbk(word);
  if (text.empty()) return {};
  LookupState.SearchTerm = text;
  return Fill(search::QuickSearch(search::TQuickMode::Exact, text), kTell);
}

TLookedUp TLookup::Fill(const search::TSearchStatement& statement, int mode) {
  TSQLiteDatabase index(IndexStoreName, IndexStoreKey);
  return FillOn(index, statement, mode);
}

TLookedUp TLookup::FillOn(TSQLiteDatabase& index, const search::TSearchStatement& statement,
                          int mode) {
  TLookedUp out;
  out.ran = true;
  const std::string& term = LookupState.SearchTerm;
  // The same rows in the same order, through the store's indexes where it has them. Every
  // row is read before anything is chosen, so a failing read changes nothing; a list in parts
  // has learned what it needs of the others.
  std::optional<search::TFirstRows> first;
  if (listInParts_ && statement.limit.value_or(0) >= kLeastRowsInParts) {
    first = search::FindFirstRows(index, statement, term, kFirstListRows);
  }
  const std::vector<search::TFoundRow> rows =
      first ? std::move(first->rows) : search::FindRows(index, statement);
  const std::size_t rowCount = first ? first->total : rows.size();
  out.rowsFound = !rows.empty();
  // Typing also offers the headwords of the user's dictionaries (the start-up listing has no
  // search term).
  const bool typing = mode == kSilent && !term.empty() && HasOpenShelf();
  if (rows.empty()) {
    if (mode != kSilent) return out;
    try {
      std::vector<shelf::TOffered> offered;
      if (typing) offered = shelf_->Starting(Utf8(term), kOfferedPerDictionary);
      if (!offered.empty()) {
        // The list is theirs now; our suggestions would cover it.
        out.suggest = TSuggest::Close;
        offered_.clear();
        for (const shelf::TOffered& o : offered) offered_.push_back(o.headword);
        out.list.emplace().offered = std::move(offered);
      } else {
        out.suggest = TSuggest::Offer;
        for (const std::string& w : search::FindSuggestions(index, term)) {
          out.suggestions << ui::FromGbk(w);
        }
      }
      // Typed or handed in, a word only the user's dictionaries have shows their articles.
      UserOnly(term, {}, out);
    } catch (...) {
      out.failure = std::current_exception();
    }
    return out;
  }
  out.suggest = TSuggest::Close;
  search::TListFill fill = search::BuildListFill(rows, term);
  if (first && first->exact) {
    fill.exact = true;
    fill.entryId = first->exact->id;
  }

  // A headword of the user's dictionaries written exactly as typed, which ours lacks, leads
  // the list, and its articles are the page.
  std::optional<shelf::TOffered> theirs;
  if (typing && !fill.exact) {
    theirs = shelf_->Headword(Utf8(term));
    // The rows may have been cut off before ours.
    if (theirs && rowCount >= kShortestLimit &&
        !search::FindRows(index, search::QuickSearch(search::TQuickMode::Exact, term)).empty()) {
      theirs.reset();
    }
  }
  TListRows list;
  offered_.clear();
  if (theirs) {
    offered_.push_back(theirs->headword);
    list.offered.push_back(std::move(*theirs));
  }
  list.ids = std::move(fill.ids);
  list.words = std::move(fill.words);
  if (first && rowCount > rows.size()) {
    list.restCount = rowCount - rows.size();
    list.rest = [sql = std::move(first->rest), kept = std::move(first->restKept)] {
      std::vector<search::TFoundRow> rest;
      if (kept) {
        rest = kept();
      } else {
        TSQLiteDatabase later(IndexStoreName, IndexStoreKey);
        rest = search::ReadRestRows(later, sql);
      }
      std::vector<std::string> ids;
      std::vector<std::string> words;
      for (const search::TFoundRow& row : rest) search::AppendListRow(row, ids, words);
      std::vector<std::string> values;
      values.reserve(2 * ids.size());
      for (std::size_t i = 0; i < ids.size(); ++i) {
        values.push_back(std::move(ids[i]));
        values.push_back(std::move(words[i]));
      }
      return values;
    };
  }
  out.list = std::move(list);

  try {
    if (!offered_.empty() && UserOnly(term, offered_.front(), out)) return out;
    // A list in parts may hold the exact row only outside the rows read so far.
    const search::TFoundRow* exact = first && first->exact ? &*first->exact : nullptr;
    if (const std::optional<TEntryRow> row = ChosenRow(index, rows, fill.entryId, exact))
      ChooseEntry(*row, out);
  } catch (...) {
    out.failure = std::current_exception();
  }
  return out;
}

TLookedUp TLookup::Show(const std::string& statement) {
  TLookedUp out;
  // Another entry on show: the suggestions for the text typed before no longer apply.
  out.suggest = TSuggest::Close;
  try {
    TSQLiteDatabase index(IndexStoreName, IndexStoreKey);
    const std::unique_ptr<TSQLiteTable> word = index.GetTable(statement);
    if (word->Count() == 0) return out;
    ChooseEntry({word->FieldAsString(word->FieldIndex("id")),
                 word->FieldAsString(word->FieldIndex("title"))},
                out);
  } catch (...) {
    out.failure = std::current_exception();
  }
  return out;
}

TLookedUp TLookup::Chosen(int row, const std::string& id) {
  if (static_cast<std::size_t>(row) < offered_.size()) {
    // A headword of the user's dictionaries: their articles, unless already on show.
    const std::string word = offered_[static_cast<std::size_t>(row)];
    const std::string wordGbk = ui::ToGbk(QString::fromStdString(word));
    if (LookupState.CurrentEntryId.empty() && LookupState.CurrentWord == wordGbk) return {};
    TLookedUp out;
    try {
      UserOnly(wordGbk, word, out);
    } catch (...) {
      out.failure = std::current_exception();
    }
    return out;
  }
  if (id == LookupState.CurrentEntryId) return {};
  return Show(search::EntryStatement(id));
}

void TLookup::ChooseEntry(const TEntryRow& row, TLookedUp& out) {
  TEntryShown& entry = out.entry.emplace();
  entry.id = row.id;
  entry.title = ui::FromGbk(row.title);
  LookupState.CurrentWord = row.title;
  LookupState.CurrentEntryId = row.id;

  const std::optional<std::string> text = search::ReadEntryText(row.id);
  if (!text) return;
  entry.page = PageOf(row.title, *text);
  if (HasOpenShelf()) {
    entry.userWords = UserWordsOf(row.title, *text);
    entry.articles = Articles(entry.userWords, shelf::TReader::Window);
  }
}

bool TLookup::UserOnly(const std::string& termGbk, const std::string& wordUtf8, TLookedUp& out) {
  if (termGbk.empty() || !HasOpenShelf()) return false;
  std::vector<std::string> words{wordUtf8.empty() ? Utf8(termGbk) : wordUtf8};
  shelf::TLookUp look = shelf_->Look(words, shelf::TReader::Window);
  // Still being read: a dictionary has the word, only its block is large.
  if (!look.pending && look.found.empty()) return false;
  TEntryShown& entry = out.entry.emplace();
  entry.title = ui::FromGbk(termGbk);
  LookupState.CurrentWord = termGbk;
  // No entry of ours: nothing to join the trail with.
  LookupState.CurrentEntryId.clear();
  entry.page = PageOf(termGbk, "");
  entry.userWords = std::move(words);
  entry.articles = std::move(look);
  return true;
}

shelf::TLookUp TLookup::Articles(const std::vector<std::string>& words,
                                 shelf::TReader reader) const {
  if (words.empty() || !HasOpenShelf()) return {};
  return shelf_->Look(words, reader);
}

TFoundEntry TLookup::Find(const QString& text) const {
  TFoundEntry result;
  result.term = search::SearchText(ui::ToGbk(text));
  const std::string& term = result.term;
  TSQLiteDatabase index(IndexStoreName, IndexStoreKey);
  const std::vector<search::TFoundRow> rows =
      search::FindRows(index, search::IncrementalSearch(term));
  if (rows.empty()) return result;
  const std::optional<TEntryRow> row =
      ChosenRow(index, rows, search::BuildListFill(rows, term).entryId);
  if (!row) return result;
  std::optional<std::string> entry = search::ReadEntryText(row->id);
  if (!entry) return result;
  result.found = true;
  result.title = ui::FromGbk(row->title);
  result.page = PageOf(row->title, *entry);
  result.entryText = std::move(*entry);
  return result;
}

bool TLookup::HasRows(const QString& text) const {
  const std::string term = search::SearchText(ui::ToGbk(text));
  if (term.empty()) return false;
  TSQLiteDatabase index(IndexStoreName, IndexStoreKey);
  return !search::FindRows(index, search::IncrementalSearch(term)).empty();
}

const std::string& TLookup::NextPageFile(bool sameFile) {
  if (!sameFile || LookupState.PageCounter == 0) {
    LookupState.PageCounter = entry::NextPageCounter(LookupState.PageCounter);
    LookupState.PagePath = entry::PagePathOf(LookupState.PageCounter);
  }
  return LookupState.PagePath;
}

std::vector<std::string> UserWordsOf(const std::string& titleGbk, const std::string& entryGbk) {
  std::vector<std::string> words{Utf8(titleGbk)};
  if (!entryGbk.empty()) {
    const QString lemma = entry::LemmaOf(ui::FromGbk(entryGbk));
    if (!lemma.isEmpty() && lemma.toStdString() != words.front())
      words.push_back(lemma.toStdString());
  }
  return words;
}

}  // namespace lookup
