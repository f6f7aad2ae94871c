/*
 * Wraps a read-only SQLite connection for the word index store and gives two ways to read a query.
 * ForEachRow streams rows to a callback through a live statement. TSQLiteTable steps the whole
 * result at construction into a flat row-major array and then serves typed field reads from a
 * cursor. TSQLiteDatabase also keeps a process-wide cache of decoded values per file and value
 * type, valid only while the file's stat stamp is unchanged. Prepare, StepFailed and RaiseError
 * turn library failures into ESQLiteException, whose text is decoded from GBK.
 */
#include "store/StoreTable.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <QStringDecoder>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>

#include "store/Connection.h"
#include "store/GbkChars.h"
#include "store/StoreCodes.h"

namespace {

// Upper-cases ASCII letters but leaves double-byte GBK characters whole: their trail
// byte may fall in a-z.
std::string UpperGbk(const std::string& s) {
  std::string out = s;
  for (std::size_t i = 0; i < out.size(); i += gbk::CharLen(out, i)) {
    const auto c = static_cast<unsigned char>(out[i]);
    if (c >= 'a' && c <= 'z') out[i] = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

// Declared types are matched exactly and case-sensitively, and any other declared type, such as
// "VARCHAR" or "INT", reads as text. An expression column has no declared type and takes the first
// row's storage type code as its kind.
int KindOfDeclared(const char* decl, int firstType) {
  if (decl == nullptr) return firstType;
  const std::string_view d(decl);
  if (d == "INTEGER" || d == "BOOLEAN") return kKindInteger;
  if (d == "NUMERIC" || d == "FLOAT" || d == "DOUBLE" || d == "REAL") return kKindFloat;
  if (d == "BLOB") return kKindBlob;
  return kKindText;
}

// General float format: up to 15 significant digits, no trailing zeros, scientific only
// below 0.00001 or with more than 15 digits before the point.
std::string FormatGeneral(double v) {
  if (std::isnan(v)) return "NAN";
  if (std::isinf(v)) return v < 0 ? "-INF" : "INF";
  if (v == 0) return "0";
  char buf[64];
  // The %e form with 14 decimals gives exactly 15 significant digits, whose leading digit and
  // exponent are then laid out again by hand.
  std::snprintf(buf, sizeof buf, "%.14e", std::fabs(v));
  // buf: d.dddddddddddddde[+-]x
  std::string digits;
  digits += buf[0];
  digits.append(buf + 2, 14);
  // atoi accepts the sign after 'e', so "e+03" gives 3 and "e-04" gives -4.
  const int exp = std::atoi(std::strchr(buf, 'e') + 1);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  std::string out = v < 0 ? "-" : "";
  // Worked cases: 1e20 becomes "1E20"; 1234.5 has digits "12345" and exp 3, giving "1234" + "." +
  // "5"; 0.00012 has exp -4, giving "0." + "000" + "12".
  if (exp >= 15 || exp < -5) {
    out += digits[0];
    if (digits.size() > 1) out.append(".").append(digits, 1);
    out.append("E").append(std::to_string(exp));
  } else if (exp >= 0) {
    const auto intLen = static_cast<std::size_t>(exp) + 1;
    if (digits.size() <= intLen) {
      out += digits + std::string(intLen - digits.size(), '0');
    } else {
      out += digits.substr(0, intLen) + "." + digits.substr(intLen);
    }
  } else {
    out += "0." + std::string(static_cast<std::size_t>(-exp - 1), '0') + digits;
  }
  return out;
}

// Truncates toward zero; values beyond the 64-bit range are clamped rather than left
// to undefined behaviour.
std::int64_t TruncToInt64(double v) {
  if (std::isnan(v)) return 0;
  // 2^63 is exactly representable as a double, so v >= kLimit catches every value the cast cannot
  // hold, while -2^63 itself still casts exactly.
  constexpr double kLimit = 9223372036854775808.0;  // 2^63
  if (v >= kLimit) return std::numeric_limits<std::int64_t>::max();
  if (v < -kLimit) return std::numeric_limits<std::int64_t>::min();
  // The cast truncates toward zero: -2.7 gives -2.
  return static_cast<std::int64_t>(v);
}

// Finalizes the statement on every path out of a query.
struct StatementGuard {
  sqlite3_stmt* stmt = nullptr;
  ~StatementGuard() {
    if (stmt != nullptr) sqlite3_finalize(stmt);
  }
};

}  // namespace

TSQLiteDatabase::TSQLiteDatabase(const std::string& FileName, const char* Key)
    : fileName_(FileName) {
  store::EnsureCipherForm();
  Open(FileName, Key, false);
  // A keyed store written before the index dropped its page HMAC reads in that older form.
  // Anything else that does not decrypt keeps failing as before, at its first statement.
  if (Key != nullptr && !store::ReadsInCurrentForm(handle_)) {
    Close();
    Open(FileName, Key, true);
  }
}

// The message bytes are decoded as GBK into the user-facing text; the raw byte string is passed
// alongside it.
ESQLiteException::ESQLiteException(const std::string& message)
    : EUserError(QStringDecoder("GBK").decode(
                     QByteArrayView(message.data(), static_cast<qsizetype>(message.size()))),
                 message) {}

void TSQLiteDatabase::Open(const std::string& FileName, const char* Key, bool pageHmac) {
  // Read-only and never creating: a missing store must not leave an empty file behind.
  // A connection lives and dies on the thread that opened it, so it needs no mutex of its own:
  // the library would otherwise lock it on every call, for every row read.
  const int rc = sqlite3_open_v2(FileName.c_str(), &handle_,
                                 SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
  // On failure the library usually still hands back a handle, which is needed to read its message
  // and must then be closed; only when it hands back none is the cause unknown.
  if (rc != SQLITE_OK) {
    std::string message = "Failed to open database \"" + FileName + "\" : ";
    if (handle_ == nullptr) {
      message += "unknown error";
    } else {
      message += sqlite3_errmsg(handle_);
      Close();
    }
    throw ESQLiteException(message);
  }
  // Only the first four bytes of the key are ever used; the stores are written that way.
  sqlite3_key(handle_, Key, 4);
  // A failure in page-HMAC setup or like registration closes the connection before rethrowing, so
  // the half-built object does not keep a handle.
  try {
    if (pageHmac) store::UsePageHmac(handle_);
    store::RegisterGbkLike(handle_);
  } catch (...) {
    Close();
    throw;
  }
}

void TSQLiteDatabase::Close() {
  if (handle_ != nullptr) sqlite3_close(handle_);
  // Nulling the handle makes a second Close harmless; the constructor's retry closes the
  // connection and the destructor closes again.
  handle_ = nullptr;
}

TSQLiteDatabase::~TSQLiteDatabase() { Close(); }

// Identifies one state of the file: a replaced file has a new inode, and a rewritten one a new
// size or new times, down to nanoseconds.
struct TSQLiteDatabase::TFileStamp {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};
  timespec changed{};

  bool operator==(const TFileStamp& o) const {
    return device == o.device && inode == o.inode && size == o.size &&
           modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec &&
           changed.tv_sec == o.changed.tv_sec && changed.tv_nsec == o.changed.tv_nsec;
  }
};

namespace {

struct TFileKept {
  // Stored type-erased and cast back in FileKept; only that function compares it.
  std::shared_ptr<const void> stamp;  // a TSQLiteDatabase::TFileStamp
  std::shared_ptr<const void> value;
};

// Readers on other threads open connections of their own.
std::mutex fileKeptMutex;
// A function-local static gives one map per process, shared by every connection of every thread,
// keyed by the kept value's type and the store's file name.
std::map<std::pair<std::type_index, std::string>, TFileKept>& FileKeptMap() {
  static std::map<std::pair<std::type_index, std::string>, TFileKept> kept;
  return kept;
}

}  // namespace

// Each call records the file's current stamp in stamp_ for the following KeepForFile. A value
// computed after a miss is therefore kept under the stamp taken before it was computed, so a file
// changed in between no longer matches at the next look-up.
std::shared_ptr<const void> TSQLiteDatabase::FileKept(std::type_index type) {
  struct stat now {};
  if (::stat(fileName_.c_str(), &now) != 0) {
    // When the file cannot be stat'ed, clearing stamp_ makes the following KeepForFile keep
    // nothing.
    stamp_.reset();
    return nullptr;
  }
  stamp_ = std::make_shared<const TFileStamp>(
      TFileStamp{now.st_dev, now.st_ino, now.st_size, now.st_mtim, now.st_ctim});
  const std::lock_guard<std::mutex> lock(fileKeptMutex);
  const auto it = FileKeptMap().find({type, fileName_});
  if (it == FileKeptMap().end() ||
      !(*static_cast<const TFileStamp*>(it->second.stamp.get()) == *stamp_)) {
    return nullptr;
  }
  return it->second.value;
}

// This does nothing unless FileKept ran successfully first on this connection; it replaces any
// earlier value for the same type and file.
void TSQLiteDatabase::KeepForFile(std::type_index type, std::shared_ptr<const void> value) {
  if (!stamp_) return;
  const std::lock_guard<std::mutex> lock(fileKeptMutex);
  FileKeptMap()[{type, fileName_}] = TFileKept{stamp_, std::move(value)};
}

// The table runs the query to the end in its constructor, so any error is thrown here rather than
// on a later read.
std::unique_ptr<TSQLiteTable> TSQLiteDatabase::GetTable(const std::string& SQL) {
  return std::make_unique<TSQLiteTable>(*this, SQL);
}

void TSQLiteDatabase::RaiseError(const std::string& Msg, const std::string& /*SQL*/) {
  const int code = sqlite3_errcode(handle_);
  // With no error recorded this returns without throwing, and the caller goes on; Prepare relies
  // on that for a text without statements.
  if (code == 0) return;
  const char* text = sqlite3_errmsg(handle_);
  if (text == nullptr) return;
  // The parts are joined with carriage returns, for example "Error executing SQL.\rError [1]: SQL
  // error or missing database.\r\"error\": " followed by the library's text.
  throw ESQLiteException(Msg + ".\rError [" + std::to_string(code) + "]: " + SQLiteErrorText(code) +
                         ".\r\"error\": " + text);
}

void TSQLiteDatabase::Prepare(const std::string& SQL, sqlite3_stmt*& Stmt) {
  const int prc = sqlite3_prepare_v2(handle_, SQL.c_str(), -1, &Stmt, nullptr);
  // A fresh connection reads the schema while preparing, so a writer's lock shows up here
  // first; it is the same busy store as one met while stepping.
  if (prc == SQLITE_BUSY) throw ESQLiteException("Could not prepare SQL statement");
  // Preparing a text without statements succeeds with a null statement and no error code, so
  // RaiseError below returns, and the callers' null checks turn it into an empty result.
  if (prc != SQLITE_OK) RaiseError("Error executing SQL", SQL);
  // A text without any statement (empty, blanks, a comment) has nothing to run.
  if (Stmt == nullptr) RaiseError("Could not prepare SQL statement", SQL);
}

void TSQLiteDatabase::StepFailed(int Rc, sqlite3_stmt* Stmt, const std::string& SQL) {
  // A busy store while stepping is reported with the same text as one met while preparing.
  if (Rc == SQLITE_BUSY) throw ESQLiteException("Could not prepare SQL statement");
  // Resetting first lets the statement's error code and message be read before RaiseError reports
  // them.
  sqlite3_reset(Stmt);
  RaiseError("Could not retrieve data", SQL);
  // The library gave no error to report; stop rather than step the failing statement
  // forever.
  throw ESQLiteException("Could not retrieve data");
}

void TSQLiteDatabase::ForEachRow(const std::string& SQL,
                                 const std::function<bool(const TSQLiteRow&)>& Row) {
  // The guard finalizes the statement on every exit, including an exception thrown by the callback
  // or by StepFailed.
  StatementGuard guard;
  Prepare(SQL, guard.stmt);
  if (guard.stmt == nullptr) return;
  // The row reads the live statement, so its values are only valid inside the callback for the
  // current step.
  const TSQLiteRow row(guard.stmt);
  for (int rc = sqlite3_step(guard.stmt); rc != SQLITE_DONE; rc = sqlite3_step(guard.stmt)) {
    if (rc != SQLITE_ROW) StepFailed(rc, guard.stmt, SQL);
    // A callback returns false to stop early; the remaining rows are never stepped.
    if (!Row(row)) return;
  }
}

std::int64_t TSQLiteRow::Integer(int I) const { return sqlite3_column_int64(stmt_, I); }

std::optional<std::string_view> TSQLiteRow::Text(int I) const {
  // Text first, then its length: the conversion may move the bytes.
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, I));
  if (text == nullptr) return std::nullopt;
  // The view points into the statement's own memory, valid only until the next step or finalize;
  // SQL NULL gives no value.
  return std::string_view(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, I)));
}

// Rows are stored row-major in values_, colCount_ values per row. Names and kinds are fixed from
// the first row, so a query returning no rows records no columns at all.
TSQLiteTable::TSQLiteTable(TSQLiteDatabase& DB, const std::string& SQL) {
  StatementGuard guard;
  DB.Prepare(SQL, guard.stmt);
  if (guard.stmt == nullptr) return;
  sqlite3_stmt* stmt = guard.stmt;
  int rc = sqlite3_step(stmt);
  while (rc != SQLITE_DONE) {
    if (rc == SQLITE_ROW) {
      ++count_;
      if (count_ == 1) {
        colCount_ = sqlite3_column_count(stmt);
        columnNames_.reserve(static_cast<std::size_t>(colCount_));
        for (int i = 0; i < colCount_; ++i) {
          const char* name = sqlite3_column_name(stmt, i);
          // Names are kept upper-cased so that FieldIndex can match them without regard to case.
          columnNames_.push_back(UpperGbk(name != nullptr ? name : ""));
        }
        for (int i = 0; i < colCount_; ++i) {
          columnKinds_.push_back(
              KindOfDeclared(sqlite3_column_decltype(stmt, i), sqlite3_column_type(stmt, i)));
        }
      }
      for (int i = 0; i < colCount_; ++i) {
        if (sqlite3_column_type(stmt, i) == SQLITE_NULL) {
          // NULL is stored as an empty value whatever the column's kind, and each typed getter
          // turns it into its own neutral result.
          values_.emplace_back(std::monostate{});
          continue;
        }
        switch (columnKinds_[static_cast<std::size_t>(i)]) {
          case kKindInteger:
            values_.emplace_back(static_cast<std::int64_t>(sqlite3_column_int64(stmt, i)));
            break;
          case kKindFloat:
            values_.emplace_back(sqlite3_column_double(stmt, i));
            break;
          case kKindBlob: {
            const void* bytes = sqlite3_column_blob(stmt, i);
            const int n = sqlite3_column_bytes(stmt, i);
            // An empty blob is stored like NULL, so FieldAsBlob returns null for it too.
            if (n <= 0 || bytes == nullptr) {
              values_.emplace_back(std::monostate{});
            } else {
              values_.emplace_back(
                  Blob{std::string(static_cast<const char*>(bytes), static_cast<std::size_t>(n))});
            }
            break;
          }
          default: {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
            values_.emplace_back(std::string(text != nullptr ? text : ""));
            break;
          }
        }
      }
    } else {
      DB.StepFailed(rc, stmt, SQL);
    }
    rc = sqlite3_step(stmt);
  }
  // The cursor starts on the first row; MoveTo accepts 0 through count_, the last being one past
  // the final row.
  row_ = 0;
}

bool TSQLiteTable::Next() {
  if (Eof()) return false;
  ++row_;
  return true;
}

void TSQLiteTable::MoveTo(int Row) {
  if (Row < 0 || Row > count_) throw ESQLiteException("No row " + std::to_string(Row));
  row_ = Row;
}

int TSQLiteTable::FieldIndex(const std::string& Name) const {
  // This also throws for a query that has columns but returned no rows, since names are only
  // recorded from a first row.
  if (columnNames_.empty()) throw ESQLiteException("Field " + Name + " Not found. Empty dataset");
  const std::string upper = UpperGbk(Name);
  for (std::size_t i = 0; i < columnNames_.size(); ++i) {
    // The lookup is upper-cased the same way, so "title" finds "TITLE"; with duplicate names the
    // first column wins.
    if (columnNames_[i] == upper) return static_cast<int>(i);
  }
  throw ESQLiteException("Field not found in dataset: " + Name);
}

const TSQLiteTable::Value& TSQLiteTable::Current(int I) const {
  if (Eof()) throw ESQLiteException("Table is at End of File");
  // For example, row 2 of a three-column table with I = 1 reads values_[7].
  return values_[static_cast<std::size_t>(row_) * static_cast<std::size_t>(colCount_) +
                 static_cast<std::size_t>(I)];
}

std::string TSQLiteTable::FieldAsString(int I) const {
  // Unlike Fields, NULL gives "" here even for a numeric column, where Fields would give "0".
  if (std::holds_alternative<std::monostate>(Current(I))) return "";
  return Fields(I);
}

std::string TSQLiteTable::Fields(int I) const {
  const Value& v = Current(I);
  switch (columnKinds_[static_cast<std::size_t>(I)]) {
    case kKindInteger:
      return std::to_string(FieldAsInteger(I));
    case kKindFloat:
      // For example, 2.5 gives "2.5" and 1e20 gives "1E20".
      return FormatGeneral(FieldAsDouble(I));
    case kKindText:
      return std::holds_alternative<std::string>(v) ? std::get<std::string>(v) : std::string();
    case kKindBlob:
      return FieldAsBlobText(I);
    default:
      // This covers a kind taken from a first-row storage type that matches none of the four named
      // kinds.
      return "";
  }
}

std::int64_t TSQLiteTable::FieldAsInteger(int I) const {
  const Value& v = Current(I);
  if (std::holds_alternative<std::monostate>(v)) return 0;
  switch (columnKinds_[static_cast<std::size_t>(I)]) {
    case kKindInteger:
      return std::get<std::int64_t>(v);
    case kKindFloat:
      return TruncToInt64(std::get<double>(v));
    default:
      // Text and blob columns throw rather than parse their contents.
      throw ESQLiteException("Not an integer or numeric field");
  }
}

double TSQLiteTable::FieldAsDouble(int I) const {
  const Value& v = Current(I);
  if (std::holds_alternative<std::monostate>(v)) return 0;
  switch (columnKinds_[static_cast<std::size_t>(I)]) {
    case kKindInteger:
      return static_cast<double>(std::get<std::int64_t>(v));
    case kKindFloat:
      return std::get<double>(v);
    default:
      throw ESQLiteException("Not an integer or numeric field");
  }
}

const std::string* TSQLiteTable::FieldAsBlob(int I) const {
  const Value& v = Current(I);
  if (std::holds_alternative<std::monostate>(v)) return nullptr;
  if (columnKinds_[static_cast<std::size_t>(I)] != kKindBlob) {
    throw ESQLiteException("Not a Blob field");
  }
  // The pointer refers into values_ and stays valid while the table lives.
  return &std::get<Blob>(v).bytes;
}

std::string TSQLiteTable::FieldAsBlobText(int I) const {
  const std::string* bytes = FieldAsBlob(I);
  // NULL and empty blobs both come back as an empty string.
  return bytes != nullptr ? *bytes : std::string();
}
