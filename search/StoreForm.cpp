#include "search/StoreForm.h"

#include <cctype>
#include <string>

#include "store/IndexForm.h"
#include "store/StoreTable.h"

namespace search {

TIndexForm ReadIndexForm(TSQLiteDatabase& db) {
  const auto table = db.GetTable(
      "SELECT name, sql FROM sqlite_master WHERE name IN "
      "('enci', 'enci_title', 'enci_first', 'enci_reversed', 'enci_trigrams', 'enci_spans',"
      " 'enci_suggest', 'enci_starts', 'enci_bigrams', 'enci_ends', 'enci_pairs')");
  bool enci = false, title = false, first = false, reversed = false, reversedWithTitles = false,
       trigrams = false, spans = false, suggestions = false, starts = false, bigrams = false,
       ends = false, pairs = false;
  if (table->Count() > 0) {
    const int nameField = table->FieldIndex("name");
    const int sqlField = table->FieldIndex("sql");
    for (; !table->Eof(); table->Next()) {
      const std::string name = table->FieldAsString(nameField);
      const std::string sql = table->FieldAsString(sqlField);
      if (name == "enci") enci = sql == store::kIndexTableSql;
      if (name == "enci_title") title = sql == store::kTitleIndexSql;
      if (name == "enci_first") first = sql == store::kFirstCharIndexSql;
      if (name == "enci_trigrams") trigrams = sql == store::kTrigramTableSql;
      if (name == "enci_spans") spans = sql == store::kPrefixSpanTableSql;
      if (name == "enci_suggest") suggestions = sql == store::kSuggestTableSql;
      if (name == "enci_starts") starts = sql == store::kStartsTableSql;
      if (name == "enci_bigrams") bigrams = sql == store::kBigramTableSql;
      if (name == "enci_ends") ends = sql == store::kEndsTableSql;
      if (name == "enci_pairs") pairs = sql == store::kPairTableSql;
      if (name == "enci_reversed") {
        reversedWithTitles = sql == store::kReversedTableSql;
        reversed = reversedWithTitles || sql == store::kReversedIdsTableSql;
      }
    }
  }
  TIndexForm form{
      enci && title,    enci && first,          enci && reversed, enci && reversedWithTitles,
      enci && trigrams, enci && title && spans, suggestions,      false,
      enci && bigrams};
  // A BLOB title sorts after every text, outside the ranges that stand for a prefix, yet the
  // like reads its bytes as text. The writer never writes one; a store that holds one gets
  // the written statement.
  if (form.titleIndex &&
      db.GetTable("SELECT 1 FROM enci WHERE title >= x'' LIMIT 1")->Count() > 0) {
    form.titleIndex = false;
  }
  // Starts that run out read on in enci_title, ends in the reversed titles.
  form.starts = starts && form.titleIndex;
  form.ends = ends && form.reversedWithTitles;
  form.pairs = enci && pairs;
  const auto columns = db.GetTable("PRAGMA table_info(enci)");
  int keys = 0;
  bool idKey = false;
  for (; !columns->Eof(); columns->Next()) {
    if (columns->FieldAsString(columns->FieldIndex("pk")) == "0") continue;
    ++keys;
    std::string type = columns->FieldAsString(columns->FieldIndex("type"));
    for (char& c : type) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    idKey = columns->FieldAsString(columns->FieldIndex("name")) == "id" && type == "INTEGER";
  }
  form.idIsKey = keys == 1 && idKey;
  return form;
}

const TIndexForm& IndexFormOf(TSQLiteDatabase& db) {
  return db.KeptForFile<TIndexForm>([&] { return ReadIndexForm(db); });
}

}  // namespace search
