#include "search/RowReading.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>

#include "search/LikePattern.h"
#include "store/GbkLike.h"
#include "store/StoreTable.h"

namespace search::indexed {

bool ReadMatches(TSQLiteDatabase& db, const std::string& sql, const std::string& pattern,
                 std::size_t most, TMatches& matches) {
  std::size_t seen = 0;
  db.ForEachRow(sql, [&](const TSQLiteRow& row) {
    if (++seen >= most) return false;
    const std::optional<std::string_view> title = row.Text(1);
    // A table's text ends at its first zero byte; the like reads every byte.
    if (title && (pattern.empty() || store::GbkLike(pattern, *title))) {
      const std::string_view kept(title->data());
      matches.rows.push_back({row.Integer(0), matches.titles.size(), kept.size()});
      matches.titles.append(kept);
    }
    return true;
  });
  return seen < most;
}

std::vector<TFoundRow> ReadIdsAndTitles(TSQLiteDatabase& db, const std::string& sql) {
  std::vector<TFoundRow> rows;
  db.ForEachRow(sql, [&](const TSQLiteRow& row) {
    const std::optional<std::string_view> title = row.Text(1);
    rows.push_back({std::to_string(row.Integer(0)), title ? title->data() : ""});
    return true;
  });
  return rows;
}

std::vector<std::size_t> IdOrder(const TMatches& found, std::size_t most) {
  std::vector<std::pair<std::int64_t, std::size_t>> order;
  order.reserve(found.rows.size());
  for (std::size_t i = 0; i < found.rows.size(); ++i) order.emplace_back(found.rows[i].id, i);
  if (order.size() > most) {
    std::nth_element(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(most), order.end());
    order.resize(most);
  }
  std::sort(order.begin(), order.end());
  std::vector<std::size_t> places;
  places.reserve(order.size());
  for (const auto& [id, at] : order) places.push_back(at);
  return places;
}

TFoundRow MatchRow(const TMatches& found, std::size_t place) {
  const auto& match = found.rows[place];
  return {std::to_string(match.id), found.titles.substr(match.at, match.size)};
}

void AppendInIdOrder(const TMatches& found, std::size_t limit, std::vector<TFoundRow>& rows) {
  const std::size_t room = limit > rows.size() ? limit - rows.size() : 0;
  const std::vector<std::size_t> places = IdOrder(found, room);
  rows.reserve(rows.size() + places.size());
  for (const std::size_t at : places) rows.push_back(MatchRow(found, at));
}

std::vector<std::string> PackedLists(TSQLiteDatabase& db, const char* table, const char* column,
                                     const std::vector<std::string>& keys) {
  std::string in;
  for (const auto& k : keys) {
    if (!in.empty()) in += ", ";
    in += BlobLiteral(k);
  }
  std::vector<std::string> lists;
  // Read in place: a list of thousands of rows is tens of kilobytes.
  db.ForEachRow(std::string("SELECT packed FROM ")
                    .append(table)
                    .append(" WHERE ")
                    .append(column)
                    .append(" IN (")
                    .append(in)
                    .append(")"),
                [&](const TSQLiteRow& row) {
                  lists.emplace_back(row.Text(0).value_or(std::string_view()));
                  return true;
                });
  return lists;
}

TFoundRow KeptRow(const store::TPackedRow& row) {
  return {std::to_string(row.id), std::string(row.title.substr(0, row.title.find('\0')))};
}

void LookUpInIdOrder(TSQLiteDatabase& db, const std::vector<std::int64_t>& candidates,
                     const std::string& pattern, std::size_t limit, std::vector<TFoundRow>& rows,
                     std::size_t from) {
  for (std::size_t next = from; rows.size() < limit && next < candidates.size();) {
    // Enough candidates for the rows still wanted, and not too few to be worth a statement.
    const std::size_t batch =
        std::min(candidates.size() - next, std::max<std::size_t>(limit - rows.size(), 256));
    std::string ids;
    for (std::size_t i = next; i < next + batch; ++i) {
      if (!ids.empty()) ids += ',';
      ids += std::to_string(candidates[i]);
    }
    next += batch;
    TMatches found;
    ReadMatches(db, "SELECT id, title FROM enci WHERE id IN (" + ids + ")", pattern,
                std::numeric_limits<std::size_t>::max(), found);
    AppendInIdOrder(found, limit, rows);
  }
}

void ScanOnAfter(TSQLiteDatabase& db, std::int64_t horizon, const std::string& pattern,
                 std::size_t limit, std::vector<TFoundRow>& rows) {
  if (rows.size() >= limit) return;
  db.ForEachRow("SELECT id, title FROM enci WHERE id > " + std::to_string(horizon) + " ORDER BY id",
                [&](const TSQLiteRow& row) {
                  const std::optional<std::string_view> title = row.Text(1);
                  if (title && store::GbkLike(pattern, *title)) {
                    rows.push_back({std::to_string(row.Integer(0)), std::string(title->data())});
                  }
                  return rows.size() < limit;
                });
}

}  // namespace search::indexed
