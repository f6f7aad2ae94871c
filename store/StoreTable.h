#pragma once

// A thin object layer over the SQLite C interface. All text is 8-bit (GBK) bytes, passed to
// and returned from the library unchanged.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

#include "store/UserError.h"

// Every failure of the store layer; what() is the message's GBK bytes as the layer composed
// them (a statement's text among them).
class ESQLiteException : public EUserError {
 public:
  explicit ESQLiteException(const std::string& message);
};

class TSQLiteTable;

// The current row of a statement being read by TSQLiteDatabase::ForEachRow; valid only
// during the call it is passed to.
class TSQLiteRow {
 public:
  std::int64_t Integer(int I) const;
  // The column's bytes, all of them, as the library's text; nothing for NULL.
  std::optional<std::string_view> Text(int I) const;

 private:
  friend class TSQLiteDatabase;
  explicit TSQLiteRow(sqlite3_stmt* Stmt) : stmt_(Stmt) {}
  sqlite3_stmt* stmt_;
};

// One connection to one database file. Opened read-only; never creates a file. Its like()
// matches GBK text (store/GbkLike.h) instead of the library's UTF-8 one.
class TSQLiteDatabase {
 public:
  // Opens FileName (bytes as given, relative to the current directory) and applies Key
  // (nullptr for none). Raises ESQLiteException when the open fails.
  TSQLiteDatabase(const std::string& FileName, const char* Key);
  ~TSQLiteDatabase();
  TSQLiteDatabase(const TSQLiteDatabase&) = delete;
  TSQLiteDatabase& operator=(const TSQLiteDatabase&) = delete;

  // Runs the first statement of SQL and returns every row; the caller owns the table.
  std::unique_ptr<TSQLiteTable> GetTable(const std::string& SQL);

  // Runs the first statement of SQL and hands its rows to Row one by one, as they are read,
  // until Row returns false or the rows end: for results too large to hold as a table.
  void ForEachRow(const std::string& SQL, const std::function<bool(const TSQLiteRow&)>& Row);

  // Raises a composed ESQLiteException when the library reports an error; returns otherwise.
  void RaiseError(const std::string& Msg, const std::string& SQL);

  // The T that Make() gives, made on the first call for T and kept for the life of this
  // connection: what a reader learns once about its file (the store's form, say) need not
  // be asked again. A Make that throws keeps nothing.
  template <typename T, typename Make>
  const T& Kept(Make&& make) {
    std::shared_ptr<const void>& slot = kept_[std::type_index(typeid(T))];
    if (!slot) slot = std::make_shared<const T>(std::forward<Make>(make)());
    return *static_cast<const T*>(slot.get());
  }

  // The same, kept as well for later connections to this file while it stays as it is (the
  // same file, size and times): no user action keeps a connection, so what every connection
  // would learn alike is learned once.
  template <typename T, typename Make>
  const T& KeptForFile(Make&& make) {
    return Kept<T>([&]() -> T {
      const std::type_index type(typeid(T));
      if (const std::shared_ptr<const void> known = FileKept(type)) {
        return *static_cast<const T*>(known.get());
      }
      auto made = std::make_shared<const T>(std::forward<Make>(make)());
      KeepForFile(type, made);
      return *made;
    });
  }

 private:
  friend class TSQLiteTable;
  // Opens the file into handle_ and applies Key, reading it with a per-page HMAC when pageHmac
  // is set; on failure handle_ stays null and this throws.
  void Open(const std::string& FileName, const char* Key, bool pageHmac);
  void Close();
  // What KeptForFile kept of type for this file as it is now; null when nothing or the file
  // has changed since. KeepForFile keeps value with the file as it was when FileKept looked.
  std::shared_ptr<const void> FileKept(std::type_index type);
  void KeepForFile(std::type_index type, std::shared_ptr<const void> value);
  // Prepares SQL into Stmt, which the caller owns even when this throws; Stmt stays null for
  // a text without a statement.
  void Prepare(const std::string& SQL, sqlite3_stmt*& Stmt);
  // Raises the error of a step that returned Rc.
  [[noreturn]] void StepFailed(int Rc, sqlite3_stmt* Stmt, const std::string& SQL);

  sqlite3* handle_ = nullptr;
  std::string fileName_;
  std::map<std::type_index, std::shared_ptr<const void>> kept_;
  struct TFileStamp;
  std::shared_ptr<const TFileStamp> stamp_;  // the file as FileKept last saw it
};

// Column kinds: the library's fundamental type codes.
enum : int { kKindInteger = 1, kKindFloat = 2, kKindText = 3, kKindBlob = 4, kKindNull = 5 };

// The complete result of one query, held in memory. Readable after its connection is gone.
class TSQLiteTable {
 public:
  TSQLiteTable(TSQLiteDatabase& DB, const std::string& SQL);

  int Count() const { return count_; }
  int ColCount() const { return colCount_; }
  bool Eof() const { return row_ >= count_; }
  bool Next();
  // Makes row (0 = first; Count() = past the last) the current one.
  void MoveTo(int Row);

  int FieldIndex(const std::string& Name) const;
  std::string FieldAsString(int I) const;
  std::string Fields(int I) const;
  std::int64_t FieldAsInteger(int I) const;
  double FieldAsDouble(int I) const;
  // The table's own bytes (the caller must not free them); nullptr for NULL or empty.
  const std::string* FieldAsBlob(int I) const;
  std::string FieldAsBlobText(int I) const;

  const std::vector<std::string>& ColumnNames() const { return columnNames_; }
  const std::vector<int>& ColumnKinds() const { return columnKinds_; }

 private:
  struct Blob {
    std::string bytes;
  };
  // monostate stands for SQL NULL (and for an empty BLOB).
  using Value = std::variant<std::monostate, std::int64_t, double, std::string, Blob>;
  const Value& Current(int I) const;

  std::vector<Value> values_;
  int count_ = 0;
  int colCount_ = 0;
  std::vector<std::string> columnNames_;
  std::vector<int> columnKinds_;
  int row_ = 0;
};
