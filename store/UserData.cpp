#include "store/UserData.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <utility>

namespace store {

namespace {

// How long a writer waits for another process that holds the database.
constexpr int kBusyMilliseconds = 5000;

constexpr const char* kSchemaV2 =
    "CREATE TABLE words(word TEXT PRIMARY KEY, added INTEGER NOT NULL,"
    " phonetic TEXT NOT NULL DEFAULT '', chinese TEXT NOT NULL DEFAULT '',"
    " sense TEXT NOT NULL DEFAULT '', example TEXT NOT NULL DEFAULT '',"
    " tags TEXT NOT NULL DEFAULT '');"
    "CREATE TABLE history(word TEXT PRIMARY KEY, last INTEGER NOT NULL, count INTEGER NOT NULL);"
    "CREATE INDEX words_added ON words(added);"
    "CREATE INDEX history_last ON history(last);";

constexpr const char* kFromV1 =
    "ALTER TABLE words ADD COLUMN phonetic TEXT NOT NULL DEFAULT '';"
    "ALTER TABLE words ADD COLUMN chinese TEXT NOT NULL DEFAULT '';"
    "ALTER TABLE words ADD COLUMN sense TEXT NOT NULL DEFAULT '';"
    "ALTER TABLE words ADD COLUMN example TEXT NOT NULL DEFAULT '';"
    "ALTER TABLE words ADD COLUMN tags TEXT NOT NULL DEFAULT '';"
    "CREATE INDEX IF NOT EXISTS words_added ON words(added);"
    "CREATE INDEX IF NOT EXISTS history_last ON history(last);";

// One prepared statement, finalized on every path.
class TStatement {
 public:
  TStatement(sqlite3* db, const char* sql) {
    rc_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr);
  }
  ~TStatement() { sqlite3_finalize(stmt_); }
  TStatement(const TStatement&) = delete;
  TStatement& operator=(const TStatement&) = delete;

  bool Prepared() const { return rc_ == SQLITE_OK && stmt_ != nullptr; }
  void Bind(int i, const std::string& text) {
    sqlite3_bind_text(stmt_, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  }
  void Bind(int i, std::int64_t value) { sqlite3_bind_int64(stmt_, i, value); }
  // SQLITE_ROW, SQLITE_DONE or an error code.
  int Step() { return sqlite3_step(stmt_); }
  void Reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }
  std::string Text(int i) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i));
    return text != nullptr
               ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, i)))
               : std::string();
  }
  std::int64_t Integer(int i) const { return sqlite3_column_int64(stmt_, i); }

 private:
  sqlite3_stmt* stmt_ = nullptr;
  int rc_ = SQLITE_ERROR;
};

bool FileExists(const std::string& name) {
  struct stat info {};
  return ::stat(name.c_str(), &info) == 0;
}

}  // namespace

TUserData::TUserData(const std::string& fileName) : fileName_(fileName) {
  const bool existed = FileExists(fileName);
  // Judged before any connection that may write is opened: closing such a connection would
  // fold a -wal left by a killed run into a file that is then refused, and delete the -wal.
  const int version = existed ? Inspect() : 0;
  // An existing file is only opened, never created again under a name that went missing.
  const int flags = SQLITE_OPEN_READWRITE | (existed ? 0 : SQLITE_OPEN_CREATE);
  const int rc = sqlite3_open_v2(fileName.c_str(), &db_, flags, nullptr);
  if (rc != SQLITE_OK) {
    const std::string reason = db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
    sqlite3_close(db_);
    db_ = nullptr;
    Fail("无法打开用户数据库", reason);
  }
  try {
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, kBusyMilliseconds);
    // SQLite opens a file the user may not write read-only without a word; every save would
    // then fail, one error box after another.
    if (sqlite3_db_readonly(db_, "main") == 1) {
      Fail("无法打开用户数据库", "文件只读，无法写入");
    }
    {
      TStatement wal(db_, "PRAGMA journal_mode=WAL");
      if (!wal.Prepared() || wal.Step() != SQLITE_ROW) Fail("无法打开用户数据库");
      if (wal.Text(0) != "wal") Fail("无法打开用户数据库", "无法使用预写日志 (WAL)");
    }
    // A commit reaches the disk before the window says the change is done.
    Exec("PRAGMA synchronous=FULL", "无法打开用户数据库");
    if (version < kSchemaVersion) Migrate();
  } catch (...) {
    sqlite3_close(db_);
    db_ = nullptr;
    throw;
  }
}

int TUserData::Inspect() const {
  // A read-only connection to a file in WAL mode makes an empty -wal and -shm and, unable to
  // write, leaves them behind: a refused file gets back the folder it had.
  const std::string wal = fileName_ + "-wal";
  const std::string shm = fileName_ + "-shm";
  const bool hadSideFiles = FileExists(wal) || FileExists(shm);
  try {
    return InspectReadOnly();
  } catch (...) {
    struct stat info {};
    if (!hadSideFiles && ::stat(wal.c_str(), &info) == 0 && info.st_size == 0) {
      std::remove(wal.c_str());
      std::remove(shm.c_str());
    }
    throw;
  }
}

int TUserData::InspectReadOnly() const {
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(fileName_.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
  const std::unique_ptr<sqlite3, int (*)(sqlite3*)> db(raw, sqlite3_close);
  const auto fail = [&](const std::string& reason = {}) {
    Fail("无法打开用户数据库", !reason.empty()  ? reason
                               : raw != nullptr ? sqlite3_errmsg(raw)
                                                : sqlite3_errstr(rc));
  };
  if (rc != SQLITE_OK) fail();
  sqlite3_busy_timeout(raw, kBusyMilliseconds);
  int version = 0;
  int tables = 0;
  {
    TStatement read(raw, "PRAGMA user_version");
    if (!read.Prepared() || read.Step() != SQLITE_ROW) fail();
    version = static_cast<int>(read.Integer(0));
    TStatement count(raw, "SELECT count(*) FROM sqlite_master");
    if (!count.Prepared() || count.Step() != SQLITE_ROW) fail();
    tables = static_cast<int>(count.Integer(0));
  }
  if (version > kSchemaVersion) {
    fail("它由较新版本的程序写入（版本 " + std::to_string(version) + "），本程序只认识到版本 " +
         std::to_string(kSchemaVersion));
  }
  if (version == 0 && tables > 0) fail("它不是本程序的用户数据库");
  if (tables > 0) {
    TStatement check(raw, "PRAGMA integrity_check");
    if (!check.Prepared()) fail();
    std::string problems;
    int step = SQLITE_ROW;
    while ((step = check.Step()) == SQLITE_ROW) {
      const std::string line = check.Text(0);
      if (line != "ok") problems += (problems.empty() ? "" : "; ") + line;
    }
    if (step != SQLITE_DONE) fail();
    if (!problems.empty()) fail("完整性检查未通过：" + problems);
  }
  return version;
}

TUserData::~TUserData() { sqlite3_close(db_); }

void TUserData::Fail(const char* what, const std::string& reason) const {
  throw EUserDataError(std::string(what) + " \"" + fileName_ + "\"：" + reason);
}

void TUserData::Fail(const char* what) const {
  Fail(what, db_ != nullptr ? std::string(sqlite3_errmsg(db_)) : std::string("out of memory"));
}

void TUserData::Exec(const char* sql, const char* what) {
  if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) Fail(what);
}

template <typename F>
void TUserData::Write(const char* what, F&& body) {
  // Immediate: the write lock is taken before anything is read, so two processes never
  // both read, change and write back the same row.
  Exec("BEGIN IMMEDIATE", what);
  try {
    std::forward<F>(body)();
    Exec("COMMIT", what);
  } catch (...) {
    // After a failed COMMIT the library may already have rolled back; either way nothing of
    // this change stays.
    if (sqlite3_get_autocommit(db_) == 0) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

void TUserData::Migrate() {
  Write("无法更新用户数据库", [&] {
    // Another process may have done it since the version was read.
    TStatement read(db_, "PRAGMA user_version");
    if (!read.Prepared() || read.Step() != SQLITE_ROW) Fail("无法更新用户数据库");
    const int version = static_cast<int>(read.Integer(0));
    if (version == 0) {
      Exec(kSchemaV2, "无法更新用户数据库");
    } else if (version == 1) {
      Exec(kFromV1, "无法更新用户数据库");
    } else {
      return;
    }
    Exec("PRAGMA user_version = 2", "无法更新用户数据库");
  });
}

namespace {

// ?1 to ?7 of a statement that writes a row of words, in the table's order.
void BindWord(TStatement& st, const TSavedWord& word) {
  st.Bind(1, word.word);
  st.Bind(2, word.added);
  st.Bind(3, word.phonetic);
  st.Bind(4, word.chinese);
  st.Bind(5, word.sense);
  st.Bind(6, word.example);
  st.Bind(7, word.tags);
}

}  // namespace

void TUserData::AddWord(const TSavedWord& word) {
  Write("无法保存到用户数据库", [&] {
    TStatement add(db_,
                   "INSERT OR REPLACE INTO words(word, added, phonetic, chinese, sense,"
                   " example, tags) VALUES(?1,"
                   " coalesce((SELECT added FROM words WHERE word = ?1), ?2),"
                   " ?3, ?4, ?5, ?6, ?7)");
    if (!add.Prepared()) Fail("无法保存到用户数据库");
    BindWord(add, word);
    if (add.Step() != SQLITE_DONE) Fail("无法保存到用户数据库");
  });
}

void TUserData::RestoreWords(const std::vector<TSavedWord>& words) {
  Write("无法保存到用户数据库", [&] {
    TStatement put(db_,
                   "INSERT OR REPLACE INTO words(word, added, phonetic, chinese, sense, example,"
                   " tags) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)");
    if (!put.Prepared()) Fail("无法保存到用户数据库");
    for (const TSavedWord& w : words) {
      BindWord(put, w);
      if (put.Step() != SQLITE_DONE) Fail("无法保存到用户数据库");
      put.Reset();
    }
  });
}

void TUserData::RemoveWords(const std::vector<std::string>& words) {
  Write("无法保存到用户数据库", [&] {
    TStatement remove(db_, "DELETE FROM words WHERE word = ?1");
    if (!remove.Prepared()) Fail("无法保存到用户数据库");
    for (const std::string& w : words) {
      remove.Bind(1, w);
      if (remove.Step() != SQLITE_DONE) Fail("无法保存到用户数据库");
      remove.Reset();
    }
  });
}

bool TUserData::Contains(const std::string& word) {
  TStatement find(db_, "SELECT 1 FROM words WHERE word = ?1");
  if (!find.Prepared()) Fail("无法读取用户数据库");
  find.Bind(1, word);
  const int rc = find.Step();
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) Fail("无法读取用户数据库");
  return rc == SQLITE_ROW;
}

std::vector<TSavedWord> TUserData::Words() {
  TStatement read(db_,
                  "SELECT word, added, phonetic, chinese, sense, example, tags FROM words"
                  " ORDER BY added DESC, rowid DESC");
  if (!read.Prepared()) Fail("无法读取用户数据库");
  std::vector<TSavedWord> words;
  int rc = SQLITE_ROW;
  while ((rc = read.Step()) == SQLITE_ROW) {
    words.push_back({read.Text(0), read.Text(2), read.Text(3), read.Text(4), read.Text(5),
                     read.Text(6), read.Integer(1)});
  }
  if (rc != SQLITE_DONE) Fail("无法读取用户数据库");
  return words;
}

std::int64_t TUserData::WordCount() {
  TStatement count(db_, "SELECT count(*) FROM words");
  if (!count.Prepared() || count.Step() != SQLITE_ROW) Fail("无法读取用户数据库");
  return count.Integer(0);
}

void TUserData::RecordLookup(const std::string& word, std::int64_t time) {
  Write("无法保存到用户数据库", [&] {
    TStatement record(db_,
                      "INSERT OR REPLACE INTO history(word, last, count) VALUES(?1, ?2,"
                      " coalesce((SELECT count FROM history WHERE word = ?1), 0) + 1)");
    if (!record.Prepared()) Fail("无法保存到用户数据库");
    record.Bind(1, word);
    record.Bind(2, time);
    if (record.Step() != SQLITE_DONE) Fail("无法保存到用户数据库");
    TStatement trim(db_,
                    "DELETE FROM history WHERE rowid IN (SELECT rowid FROM history"
                    " ORDER BY last DESC, rowid DESC LIMIT -1 OFFSET ?1)");
    if (!trim.Prepared()) Fail("无法保存到用户数据库");
    trim.Bind(1, static_cast<std::int64_t>(kHistoryLimit));
    if (trim.Step() != SQLITE_DONE) Fail("无法保存到用户数据库");
  });
}

std::vector<THistoryItem> TUserData::History() {
  TStatement read(db_, "SELECT word, last, count FROM history ORDER BY last DESC, rowid DESC");
  if (!read.Prepared()) Fail("无法读取用户数据库");
  std::vector<THistoryItem> items;
  int rc = SQLITE_ROW;
  while ((rc = read.Step()) == SQLITE_ROW) {
    items.push_back({read.Text(0), read.Integer(1), read.Integer(2)});
  }
  if (rc != SQLITE_DONE) Fail("无法读取用户数据库");
  return items;
}

void TUserData::ClearHistory() {
  Write("无法保存到用户数据库", [&] { Exec("DELETE FROM history", "无法保存到用户数据库"); });
}

}  // namespace store
