/*
 * Adapts the full-text answer for the windows: the results become rows with their marks counted in
 * QChars, and a chosen row opens our entry or a user dictionary's articles.
 */
#include "lookup/FullText.h"

#include "fulltext/Library.h"
#include "lookup/Lookup.h"
#include "search/Query.h"
#include "ui/Gbk.h"

namespace lookup {

namespace {

// A byte offset of UTF-8 text as a place among its QChars.
int CharsBefore(const std::string& utf8, std::size_t bytes) {
  // For "我a", byte 3 gives 1 QChar. A character outside the BMP counts 2.
  return static_cast<int>(
      QString::fromUtf8(utf8.data(), static_cast<qsizetype>(std::min(bytes, utf8.size()))).size());
}

TFullTextRow RowOf(const fulltext::TResult& r) {
  TFullTextRow row;
  row.text = QString::fromStdString(r.text);
  for (const auto& [begin, end] : r.marks)
    row.marks.emplace_back(CharsBefore(r.text, begin), CharsBefore(r.text, end));
  row.headword = QString::fromStdString(r.headword);
  row.dictionary = QString::fromStdString(r.dictionary);
  // A nonzero entry id means ours. A user result's key and article are dropped, so choosing it
  // looks the headword up again.
  row.ours = r.entryId != 0;
  row.entryId = r.entryId;
  row.block = r.block;
  return row;
}

}  // namespace

TFullTextFound TLookup::FullText(const QString& text) {
  TFullTextFound found;
  if (fullText_ == nullptr) {
    found.message = QStringLiteral("全文检索不可用");
    return found;
  }
  // The library answers an empty or refused query with why.
  const fulltext::TAnswer answer = fullText_->Search(text.trimmed().toStdString());
  found.searched = answer.searched;
  found.more = answer.more;
  found.message = QString::fromStdString(answer.message);
  found.rows.reserve(answer.results.size());
  for (const fulltext::TResult& r : answer.results) found.rows.push_back(RowOf(r));
  return found;
}

TLookedUp TLookup::FullTextChosen(const TFullTextRow& row) {
  if (row.ours) {
    const std::string id = std::to_string(row.entryId);
    // The entry already on show returns an empty result and the page stays.
    if (id == LookupState.CurrentEntryId) return {};
    return Show(search::EntryStatement(id));
  }
  TLookedUp out;
  try {
    // Failures go into out.failure. If no user dictionary has the headword, out stays empty.
    UserOnly(ui::ToGbk(row.headword), row.headword.toStdString(), out);
  } catch (...) {
    out.failure = std::current_exception();
  }
  return out;
}

}  // namespace lookup
