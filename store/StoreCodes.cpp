/*
 * Turns an SQLite result code into English text for error messages. Codes 0 to 26 index the table
 * directly, the two step results 100 and 101 have their own texts, and any other code gives a
 * message carrying the number.
 */
#include "store/StoreCodes.h"

#include <array>

std::string SQLiteErrorText(std::int32_t Code) {
  static constexpr std::array<const char*, 27> kTexts = {
      "Successful result",
      "SQL error or missing database",
      "An internal logic error in SQLite",
      "Access permission denied",
      "Callback routine requested an abort",
      "The database file is locked",
      "A table in the database is locked",
      "A malloc() failed",
      "Attempt to write a readonly database",
      "Operation terminated by sqlite3_interrupt()",
      "Some kind of disk I/O error occurred",
      "The database disk image is malformed",
      "(Internal Only) Table or record not found",
      "Insertion failed because database is full",
      "Unable to open the database file",
      "Database lock protocol error",
      "Database is empty",
      "The database schema changed",
      "Too much data for one row of a table",
      "Abort due to contraint violation",
      "Data type mismatch",
      "Library used incorrectly",
      "Uses OS features not supported on host",
      "Authorization denied",
      "Auxiliary database format error",
      "2nd parameter to sqlite3_bind out of range",
      "File opened that is not a database file",
  };
  // The range check keeps negative or large codes from indexing past the table: Code 5 gives its
  // sixth text, Code 27 falls through.
  if (Code >= 0 && Code < static_cast<std::int32_t>(kTexts.size())) return kTexts[Code];
  if (Code == 100) return "sqlite3_step() has another row ready";
  if (Code == 101) return "sqlite3_step() has finished executing";
  // For example, Code 1000 yields Unknown SQLite Error Code "1000".
  return "Unknown SQLite Error Code \"" + std::to_string(Code) + "\"";
}
