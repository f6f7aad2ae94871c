#include "store/StoreWriter.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <system_error>
#include <unordered_map>
#include <utility>

#include "store/Connection.h"
#include "store/GbkChars.h"
#include "store/IndexForm.h"
#include "store/StoreTable.h"
#include "store/Trigrams.h"
#include "store/gob.h"

namespace {

class Writer {
 public:
  Writer(const std::string& path, const char* key) : path_(path), temp_(path + ".part") {
    store::EnsureCipherForm();
    RemoveTemp();
    // No destructor runs for a constructor that throws: release here what it made.
    try {
      if (sqlite3_open_v2(temp_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                          nullptr) != SQLITE_OK) {
        Fail("open");
      }
      // The same call the reader makes, so the file opens under the key as the program
      // applies it.
      if (key != nullptr) sqlite3_key(db_, key, 4);
      // A half-written temporary file is thrown away, never recovered, so it needs no
      // journal and no syncs of its own; Finish syncs it once before it replaces the store.
      Exec("PRAGMA journal_mode = OFF");
      Exec("PRAGMA synchronous = OFF");
    } catch (...) {
      Release();
      throw;
    }
  }
  ~Writer() { Release(); }
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  void Exec(const char* sql) {
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) Fail(sql);
  }
  void Prepare(const char* sql) {
    sqlite3_finalize(stmt_);
    stmt_ = nullptr;
    if (sqlite3_prepare_v2(db_, sql, -1, &stmt_, nullptr) != SQLITE_OK) Fail(sql);
  }
  void Insert(std::int64_t id, const std::string& text, const std::string* text2 = nullptr) {
    // The result list carries an entry number as text in an 8-byte field; a longer one
    // would come back cut and point at another entry.
    const std::string digits = std::to_string(id);
    if (digits.size() > 8) {
      throw ESQLiteException("Could not write store \"" + path_ + "\": entry number " + digits +
                             " is longer than 8 characters");
    }
    sqlite3_reset(stmt_);
    if (sqlite3_bind_int64(stmt_, 1, id) != SQLITE_OK ||
        sqlite3_bind_text(stmt_, 2, text.data(), static_cast<int>(text.size()), SQLITE_STATIC) !=
            SQLITE_OK ||
        (text2 != nullptr &&
         sqlite3_bind_text(stmt_, 3, text2->data(), static_cast<int>(text2->size()),
                           SQLITE_STATIC) != SQLITE_OK) ||
        sqlite3_step(stmt_) != SQLITE_DONE) {
      Fail("insert of id " + std::to_string(id));
    }
  }
  void InsertBlobs(const std::string& first, const std::string& second) {
    sqlite3_reset(stmt_);
    if (sqlite3_bind_blob(stmt_, 1, first.data(), static_cast<int>(first.size()), SQLITE_STATIC) !=
            SQLITE_OK ||
        sqlite3_bind_blob(stmt_, 2, second.data(), static_cast<int>(second.size()),
                          SQLITE_STATIC) != SQLITE_OK ||
        sqlite3_step(stmt_) != SQLITE_DONE) {
      Fail("insert");
    }
  }
  void InsertStart(const std::string& key, const IndexRow& row) {
    sqlite3_reset(stmt_);
    if (sqlite3_bind_blob(stmt_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC) !=
            SQLITE_OK ||
        sqlite3_bind_int64(stmt_, 2, row.id) != SQLITE_OK ||
        sqlite3_bind_text(stmt_, 3, row.title.data(), static_cast<int>(row.title.size()),
                          SQLITE_STATIC) != SQLITE_OK ||
        sqlite3_step(stmt_) != SQLITE_DONE) {
      Fail("insert of start " + key);
    }
  }
  void InsertSuggestion(const std::string& letter, std::int64_t len, std::int64_t rank,
                        const std::string& title) {
    sqlite3_reset(stmt_);
    if (sqlite3_bind_text(stmt_, 1, letter.data(), static_cast<int>(letter.size()),
                          SQLITE_STATIC) != SQLITE_OK ||
        sqlite3_bind_int64(stmt_, 2, len) != SQLITE_OK ||
        sqlite3_bind_int64(stmt_, 3, rank) != SQLITE_OK ||
        sqlite3_bind_text(stmt_, 4, title.data(), static_cast<int>(title.size()), SQLITE_STATIC) !=
            SQLITE_OK ||
        sqlite3_step(stmt_) != SQLITE_DONE) {
      Fail("insert of suggestion " + title);
    }
  }
  // Closes the file and puts it in place of the old one.
  void Finish() {
    sqlite3_finalize(stmt_);
    stmt_ = nullptr;
    if (sqlite3_close(db_) != SQLITE_OK) Fail("close");
    db_ = nullptr;
    SyncTemp();
    std::error_code ec;
    std::filesystem::rename(temp_, path_, ec);
    if (ec) {
      throw ESQLiteException("Could not write store \"" + path_ + "\": " + ec.message());
    }
    done_ = true;
  }

 private:
  [[noreturn]] void Fail(const std::string& step) {
    std::string message = "Could not write store \"" + path_ + "\" (" + step + "): ";
    message += db_ != nullptr ? sqlite3_errmsg(db_) : "out of memory";
    throw ESQLiteException(message);
  }
  void SyncTemp() {
    const int fd = ::open(temp_.c_str(), O_RDONLY);
    const bool synced = fd >= 0 && ::fsync(fd) == 0;
    if (fd >= 0) ::close(fd);
    if (!synced) {
      throw ESQLiteException("Could not write store \"" + path_ + "\": " + std::strerror(errno));
    }
  }
  void Release() {
    if (stmt_ != nullptr) sqlite3_finalize(stmt_);
    if (db_ != nullptr) sqlite3_close(db_);
    stmt_ = nullptr;
    db_ = nullptr;
    if (!done_) RemoveTemp();
  }
  void RemoveTemp() {
    std::error_code ec;
    std::filesystem::remove(temp_, ec);
    std::filesystem::remove(temp_ + "-journal", ec);
  }

  std::string path_;
  std::string temp_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* stmt_ = nullptr;
  bool done_ = false;
};

// The headwords kept of a list of holders, in ascending id order, packed.
std::string PackedList(std::size_t holders, const std::vector<const IndexRow*>& kept) {
  std::vector<store::TPackedRow> rows;
  rows.reserve(kept.size());
  for (const IndexRow* r : kept) rows.push_back({r->id, r->title});
  return store::PackRows(holders, rows);
}

using TKeyed = std::vector<const IndexRow*>;

// Every key of one to kMaxStartChars characters (keysOf(title, chars) gives a title's keys up
// to that length) that more headwords hold than a search for it lists, in key order, with how
// many hold it and the first kStartRows of those in id order. One length at a time: sorted, a
// key's headwords lie together.
template <typename TKeysOf, typename TEmit>
void ForEachKeptKey(const std::vector<IndexRow>& rows, TKeysOf keysOf, TEmit emit) {
  for (std::size_t chars = 1; chars <= store::kMaxStartChars; ++chars) {
    std::vector<std::pair<std::string, const IndexRow*>> keyed;
    keyed.reserve(rows.size());
    for (const auto& r : rows) {
      auto keys = keysOf(r.title, chars);
      if (keys.size() == chars) keyed.emplace_back(std::move(keys.back()), &r);
    }
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
      return a.first != b.first ? a.first < b.first : a.second->id < b.second->id;
    });
    TKeyed kept;
    for (auto from = keyed.begin(); from != keyed.end();) {
      const auto to =
          std::find_if(from, keyed.end(), [&](const auto& k) { return k.first != from->first; });
      const auto count = static_cast<std::size_t>(to - from);
      if (count > store::StartKeptOver(from->first.size())) {
        kept.clear();
        for (auto it = from; it != to && kept.size() < store::kStartRows; ++it) {
          kept.push_back(it->second);
        }
        emit(from->first, count, kept);
      }
      from = to;
    }
  }
}

// Each table's rows in one transaction, after its table is made.
void WriteTitles(Writer& w, const std::vector<IndexRow>& rows) {
  w.Exec(store::kIndexTableSql);
  w.Exec("BEGIN");
  w.Prepare("INSERT INTO enci(id, title) VALUES (?, ?)");
  for (const auto& r : rows) w.Insert(r.id, r.title);
  w.Exec("COMMIT");
  // Built after the rows go in: one sort instead of a b-tree grown row by row.
  w.Exec(store::kTitleIndexSql);
}

// Only the first headwords of a start with more than a search for it lists are kept.
void WriteStarts(Writer& w, const std::vector<IndexRow>& rows) {
  w.Exec(store::kStartsTableSql);
  w.Exec("BEGIN");
  w.Prepare("INSERT INTO enci_starts(start, id, title) VALUES (?, ?, ?)");
  ForEachKeptKey(rows, store::StartKeys,
                 [&](const std::string& key, std::size_t, const TKeyed& kept) {
                   for (const IndexRow* r : kept) w.InsertStart(key, *r);
                 });
  w.Exec("COMMIT");
}

// Inserted in key order, so the b-tree is written front to back.
void WriteReversed(Writer& w, const std::vector<IndexRow>& rows) {
  std::vector<std::pair<std::string, const IndexRow*>> reversed;
  reversed.reserve(rows.size());
  for (const auto& r : rows) reversed.emplace_back(gbk::ReverseChars(r.title), &r);
  std::sort(reversed.begin(), reversed.end(), [](const auto& a, const auto& b) {
    return a.first != b.first ? a.first < b.first : a.second->id < b.second->id;
  });
  w.Exec(store::kReversedTableSql);
  w.Exec("BEGIN");
  w.Prepare("INSERT INTO enci_reversed(id, rtitle, title) VALUES (?, ?, ?)");
  for (const auto& [rtitle, row] : reversed) w.Insert(row->id, rtitle, &row->title);
  w.Exec("COMMIT");
}

// The ends as the starts, their first headwords packed with the count of all.
void WriteEnds(Writer& w, const std::vector<IndexRow>& rows) {
  w.Exec(store::kEndsTableSql);
  w.Exec("BEGIN");
  w.Prepare("INSERT INTO enci_ends(ending, packed) VALUES (?, ?)");
  ForEachKeptKey(rows, store::EndKeys,
                 [&](const std::string& key, std::size_t count, const TKeyed& kept) {
                   w.InsertBlobs(key, PackedList(count, kept));
                 });
  w.Exec("COMMIT");
}

// byId: the rows in id order, so every trigram's ids come out ascending.
void WriteTrigrams(Writer& w, const std::vector<const IndexRow*>& byId) {
  std::unordered_map<std::string, std::vector<std::int64_t>> holders;
  for (const IndexRow* r : byId) {
    for (auto& gram : store::Trigrams(r->title)) holders[std::move(gram)].push_back(r->id);
  }
  std::vector<std::pair<std::string, std::vector<std::int64_t>>> postings(
      std::make_move_iterator(holders.begin()), std::make_move_iterator(holders.end()));
  holders.clear();
  std::sort(postings.begin(), postings.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  w.Exec(store::kTrigramTableSql);
  w.Exec("BEGIN");
  w.Prepare("INSERT INTO enci_trigrams(gram, ids) VALUES (?, ?)");
  for (const auto& [gram, ids] : postings) w.InsertBlobs(gram, store::EncodeIds(ids));
  w.Exec("COMMIT");
}

// The pairs: every holder counted, the first kPairRows kept with their titles.
void WritePairs(Writer& w, const std::vector<const IndexRow*>& byId) {
  struct THolders {
    std::size_t count = 0;
    std::vector<const IndexRow*> kept;
  };
  std::unordered_map<std::string, THolders> pairs;
  for (const IndexRow* r : byId) {
    for (auto& gram : store::Bigrams(r->title)) {
      THolders& held = pairs[std::move(gram)];
      if (++held.count <= store::kPairRows) held.kept.push_back(r);
    }
  }
  std::vector<std::pair<std::string, THolders>> pairList(std::make_move_iterator(pairs.begin()),
                                                         std::make_move_iterator(pairs.end()));
  pairs.clear();
  std::sort(pairList.begin(), pairList.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  w.Exec(store::kPairTableSql);
  w.Exec("BEGIN");
  w.Prepare("INSERT INTO enci_pairs(gram, packed) VALUES (?, ?)");
  for (const auto& [gram, held] : pairList) w.InsertBlobs(gram, PackedList(held.count, held.kept));
  w.Exec("COMMIT");
}

// In key order: letter, length, then the commonest first.
void WriteSuggestions(Writer& w, const std::vector<SuggestionRow>& suggestions) {
  std::vector<std::pair<char, const SuggestionRow*>> keyed;
  keyed.reserve(2 * suggestions.size());
  for (const auto& s : suggestions) {
    for (char letter : store::SuggestLetters(s.title)) keyed.emplace_back(letter, &s);
  }
  std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first < b.first;
    const SuggestionRow& x = *a.second;
    const SuggestionRow& y = *b.second;
    if (x.title.size() != y.title.size()) return x.title.size() < y.title.size();
    return x.rank != y.rank ? x.rank < y.rank : x.title < y.title;
  });
  keyed.erase(std::unique(keyed.begin(), keyed.end(),
                          [](const auto& a, const auto& b) {
                            return a.first == b.first && a.second->title == b.second->title &&
                                   a.second->rank == b.second->rank;
                          }),
              keyed.end());
  w.Exec(store::kSuggestTableSql);
  w.Exec("BEGIN");
  w.Prepare("INSERT INTO enci_suggest(letter, len, rank, title) VALUES (?, ?, ?, ?)");
  for (const auto& [letter, s] : keyed) {
    w.InsertSuggestion(std::string(1, letter), static_cast<std::int64_t>(s->title.size()), s->rank,
                       s->title);
  }
  w.Exec("COMMIT");
}

}  // namespace

void WriteIndexStore(const std::string& path, const std::vector<IndexRow>& rows,
                     const std::vector<SuggestionRow>& suggestions) {
  Writer w(path, IndexStoreKey);
  WriteTitles(w, rows);
  WriteStarts(w, rows);
  WriteReversed(w, rows);
  WriteEnds(w, rows);
  std::vector<const IndexRow*> byId;
  byId.reserve(rows.size());
  for (const auto& r : rows) byId.push_back(&r);
  std::sort(byId.begin(), byId.end(),
            [](const IndexRow* a, const IndexRow* b) { return a->id < b->id; });
  WriteTrigrams(w, byId);
  WritePairs(w, byId);
  if (!suggestions.empty()) WriteSuggestions(w, suggestions);
  w.Finish();
}

void WriteEntryStore(const std::string& path, const std::vector<EntryRow>& rows) {
  Writer w(path, nullptr);
  w.Exec("CREATE TABLE enci(id INTEGER PRIMARY KEY, a TEXT)");
  w.Exec("BEGIN");
  w.Prepare("INSERT INTO enci(id, a) VALUES (?, ?)");
  for (const auto& r : rows) w.Insert(r.id, r.a);
  w.Exec("COMMIT");
  w.Finish();
}

void WriteDatabase(const std::string& path, const char* key, const std::string& script) {
  Writer w(path, key);
  w.Exec(script.c_str());
  w.Finish();
}
