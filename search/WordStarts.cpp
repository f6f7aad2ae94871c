#include "search/WordStarts.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <string_view>
#include <utility>

#include "search/LikePattern.h"
#include "search/RowReading.h"
#include "store/GbkChars.h"
#include "store/GbkLike.h"
#include "store/IndexForm.h"
#include "store/StoreTable.h"
#include "store/Trigrams.h"

namespace search::indexed {
namespace {

// Word starts of at most this many characters may be read as a run of ids.
constexpr std::size_t kMaxCharsById = 3;

// The written filter and order, which every form of a word start ends with.
std::string StartTail(const TAsked& w) {
  return std::string(" AND title like ")
      .append(Quoted(w.text + "%"))
      .append(" order by id asc limit ")
      .append(std::to_string(w.limit));
}

// The least and greatest id of a word start's candidates and their number; nothing when
// there are none.
struct TIdSpan {
  std::int64_t lo, hi, count;
};

std::optional<TIdSpan> Span(TSQLiteDatabase& db, const TStartPrefix& prefix,
                            const TIndexForm& form) {
  if (form.prefixSpans && prefix.spanKey) {
    const auto row =
        db.GetTable("SELECT lo, hi, n FROM enci_spans WHERE prefix = " + Quoted(*prefix.spanKey));
    if (row->Count() == 0) return std::nullopt;
    return TIdSpan{row->FieldAsInteger(0), row->FieldAsInteger(1), row->FieldAsInteger(2)};
  }
  // One range per branch, as for a word end: ORed ranges cost a pass that drops repeated ids.
  std::string branches;
  for (const auto& v : prefix.variants) {
    if (!branches.empty()) branches += " UNION ALL ";
    branches.append("SELECT min(id) lo, max(id) hi, count(*) n FROM enci INDEXED BY enci_title ")
        .append("WHERE ")
        .append(PrefixRanges("title", {v}));
  }
  const auto span = db.GetTable(
      std::string("SELECT min(lo), max(hi), sum(n) FROM (").append(branches).append(")"));
  const std::int64_t count = span->FieldAsInteger(2);
  if (count == 0) return std::nullopt;
  return TIdSpan{span->FieldAsInteger(0), span->FieldAsInteger(1), count};
}

// The key in enci_starts of a word start's literal characters: the first kMaxStartChars of
// them, folded.
std::string StartKeyOf(const TAsked& w) {
  std::string literal;
  std::size_t chars = 0;
  // The characters point into the pattern: it must outlive the loop.
  const std::string pattern = w.text + "%";
  for (const auto& ch : PatternChars(pattern)) {
    if (ch.wildcard || chars == store::kMaxStartChars) break;
    literal += ch.bytes;
    ++chars;
  }
  auto keys = store::StartKeys(literal, store::kMaxStartChars);
  return keys.empty() ? std::string() : std::move(keys.back());
}

// A start of at most kMaxStartChars one-byte characters and no wildcard is its key whole:
// every title kept under the key begins with those characters in one case or the other,
// which is all the like asks of it.
bool KeyIsText(const TAsked& w) {
  return w.text.size() <= store::kMaxStartChars &&
         std::all_of(w.text.begin(), w.text.end(), [](char c) {
           return static_cast<unsigned char>(c) < 0x80 && c != '%' && c != '_';
         });
}

// The first rows of a start whose list is the rows kept under key up to the id last, read
// there (see WordStartFirstRows).
TFirstRows KeptFirstRows(TSQLiteDatabase& db, const TAsked& w, const std::string& key,
                         std::int64_t last, const std::string& term, std::size_t first);

// The (id, title) rows of enci_title whose titles begin with one of prefix's spellings, after
// the id `after` when there is one. One range per branch, as for a word end: ORed ranges cost
// a pass that drops repeated ids.
std::string Candidates(const TStartPrefix& prefix, std::optional<std::int64_t> after) {
  std::string branches;
  for (const auto& v : prefix.variants) {
    if (!branches.empty()) branches += " UNION ALL ";
    branches.append("SELECT id, title FROM enci INDEXED BY enci_title WHERE ")
        .append(PrefixRanges("title", {v}));
    if (after) branches.append(" AND id > ").append(std::to_string(*after));
  }
  return branches;
}

}  // namespace

TStartPrefix StartPrefix(const TAsked& w) {
  const std::string pattern = w.text + "%";
  std::vector<TPatternChar> literal;
  for (const auto& ch : PatternChars(pattern)) {
    if (ch.wildcard) break;
    literal.push_back(ch);
  }
  TStartPrefix prefix;
  prefix.chars = literal.size();
  if (literal.empty()) return prefix;
  const std::string_view first = literal.front().bytes;
  if (literal.size() == 1 && first.size() == 1 && static_cast<unsigned char>(first[0]) < 0x80) {
    prefix.firstChar = first[0];
  }
  prefix.variants = CaseVariants(literal, VariedPrefix(literal));
  // A start of one-byte characters only: every byte is one character.
  std::string bytes;
  for (const auto& ch : literal) bytes += ch.bytes;
  if (bytes.size() == literal.size() && bytes.size() >= store::kMinSpanPrefix &&
      bytes.size() <= store::kMaxSpanPrefix) {
    prefix.spanKey = store::SpanKey(bytes, bytes.size());
  }
  return prefix;
}

std::string WordStart(const TAsked& w, const TStartPrefix& prefix, const TIndexForm& form) {
  if (prefix.chars == 0) return {};
  if (prefix.firstChar && form.firstCharIndex) {
    // Matching titles start with this one-byte character in either case, which is what
    // upper(substr(title,1,1)) keeps of them whatever their type; the index hands them over
    // in id order, so the limit ends the look-up.
    const char key =
        static_cast<char>(gbk::UpperAscii(static_cast<unsigned char>(*prefix.firstChar)));
    return std::string("SELECT * FROM enci INDEXED BY enci_first WHERE upper(substr(title,1,1)) = ")
        .append(Quoted(std::string(1, key)))
        .append(StartTail(w));
  }
  if (!form.titleIndex) return {};
  // Named, because without statistics the planner takes eight ranges or more for a scan.
  return std::string("SELECT * FROM enci INDEXED BY enci_title WHERE (")
      .append(PrefixRanges("title", prefix.variants))
      .append(")")
      .append(StartTail(w));
}

std::string WordStartById(TSQLiteDatabase& db, const TAsked& w, const TStartPrefix& prefix,
                          const TIndexForm& form) {
  if (!form.titleIndex || prefix.chars == 0 || (prefix.firstChar && form.firstCharIndex)) {
    return {};
  }
  // A longer start has too few candidates for their sort to cost more than asking for the run.
  if (prefix.chars > kMaxCharsById) return {};
  const auto span = Span(db, prefix, form);
  if (!span) return {};
  const auto [lo, hi, count] = *span;
  // Reading a row costs a fraction of sorting one: a run a few times the candidates is quicker.
  const std::uint64_t run = static_cast<std::uint64_t>(hi) - static_cast<std::uint64_t>(lo);
  if (run > 4 * static_cast<std::uint64_t>(count) + 1024) return {};
  return std::string("SELECT * FROM enci WHERE id >= ")
      .append(std::to_string(lo))
      .append(" AND id <= ")
      .append(std::to_string(hi))
      .append(StartTail(w));
}

std::optional<std::vector<TFoundRow>> WordStartRows(TSQLiteDatabase& db, const TAsked& w) {
  const TStartPrefix prefix = StartPrefix(w);
  if (prefix.chars == 0) return std::nullopt;
  const auto limit = w.limit;
  const std::string pattern = w.text + "%";
  std::vector<TFoundRow> rows;
  if (limit == 0) return rows;
  const bool keyIsText = KeyIsText(w);
  std::optional<std::int64_t> after;
  db.ForEachRow("SELECT id, title FROM enci_starts WHERE start = " + BlobLiteral(StartKeyOf(w)) +
                    " ORDER BY id",
                [&](const TSQLiteRow& row) {
                  after = row.Integer(0);
                  const std::optional<std::string_view> title = row.Text(1);
                  if (title && (keyIsText || store::GbkLike(pattern, *title))) {
                    rows.push_back({std::to_string(*after), std::string(title->data())});
                  }
                  return rows.size() < limit;
                });
  if (rows.size() >= limit) return rows;
  TMatches found;
  ReadMatches(db, Candidates(prefix, after), pattern, std::numeric_limits<std::size_t>::max(),
              found);
  AppendInIdOrder(found, limit, rows);
  return rows;
}

std::optional<TFirstRows> WordStartFirstRows(TSQLiteDatabase& db, const TAsked& w,
                                             const std::string& term, std::size_t first) {
  if (w.limit <= first || w.text.empty()) return std::nullopt;
  const std::string key = BlobLiteral(StartKeyOf(w));
  // How many rows are kept under the key, up to the limit, how many of them have a title,
  // and the last of them: what WordStartRows reads first.
  std::size_t kept = 0;
  std::size_t titled = 0;
  std::int64_t last = 0;
  db.ForEachRow(
      "SELECT count(*), count(title), max(id) FROM (SELECT id, title FROM enci_starts "
      "WHERE start = " +
          key + " ORDER BY id LIMIT " + std::to_string(w.limit) + ")",
      [&](const TSQLiteRow& row) {
        kept = static_cast<std::size_t>(row.Integer(0));
        titled = static_cast<std::size_t>(row.Integer(1));
        last = row.Integer(2);
        return false;
      });
  if (KeyIsText(w) && titled == w.limit) return KeptFirstRows(db, w, key, last, term, first);
  // Rows kept but too few, or filtered by the like: WordStartRows reads on after them.
  if (kept > 0) return std::nullopt;
  // With nothing kept under its key, WordStartRows reads every candidate from enci_title and
  // lists them in id order: the first ones become rows now, the others when wanted.
  const TStartPrefix prefix = StartPrefix(w);
  if (prefix.chars == 0) return std::nullopt;
  auto found = std::make_shared<TMatches>();
  ReadMatches(db, Candidates(prefix, std::nullopt), w.text + "%",
              std::numeric_limits<std::size_t>::max(), *found);
  auto places = std::make_shared<const std::vector<std::size_t>>(IdOrder(*found, w.limit));
  TFirstRows out;
  out.total = places->size();
  for (std::size_t i = 0; i < places->size() && i < first; ++i) {
    out.rows.push_back(MatchRow(*found, (*places)[i]));
  }
  for (auto at = places->rbegin(); at != places->rend(); ++at) {
    const auto& match = found->rows[*at];
    if (std::string_view(found->titles).substr(match.at, match.size) == term) {
      out.exact = MatchRow(*found, *at);
      break;
    }
  }
  if (out.total > first) {
    out.restKept = [found, places, first] {
      std::vector<TFoundRow> rest;
      rest.reserve(places->size() - first);
      for (std::size_t i = first; i < places->size(); ++i) {
        rest.push_back(MatchRow(*found, (*places)[i]));
      }
      return rest;
    };
  }
  return out;
}

namespace {

TFirstRows KeptFirstRows(TSQLiteDatabase& db, const TAsked& w, const std::string& key,
                         std::int64_t last, const std::string& term, std::size_t first) {
  // Every kept row up to last has a title: WordStartRows lists them all.
  const std::string kept = "FROM enci_starts WHERE start = " + key;
  TFirstRows out;
  out.total = w.limit;
  std::int64_t after = 0;
  db.ForEachRow("SELECT id, title " + kept + " ORDER BY id LIMIT " + std::to_string(first),
                [&](const TSQLiteRow& row) {
                  after = row.Integer(0);
                  out.rows.push_back({std::to_string(after), std::string(row.Text(1)->data())});
                  return true;
                });
  // The titles the list takes for the term: the term, or the term and a zero byte on (a
  // title's text ends there). Those up to the last row are listed; the last of them wins.
  const std::string quoted = Quoted(term);
  std::optional<std::int64_t> exact;
  db.ForEachRow("SELECT id, title FROM enci INDEXED BY enci_title WHERE title >= " + quoted +
                    " AND title < " + quoted + " || char(1) AND id <= " + std::to_string(last),
                [&](const TSQLiteRow& row) {
                  const std::optional<std::string_view> title = row.Text(1);
                  const std::int64_t id = row.Integer(0);
                  if (title && std::string(title->data()) == term && (!exact || *exact < id)) {
                    exact = id;
                    out.exact = TFoundRow{std::to_string(id), term};
                  }
                  return true;
                });
  out.rest = "SELECT id, title " + kept + " AND id > " + std::to_string(after) +
             " ORDER BY id LIMIT " + std::to_string(w.limit - out.rows.size());
  return out;
}

}  // namespace

}  // namespace search::indexed
