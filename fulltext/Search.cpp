#include "fulltext/Search.h"

#include <xapian.h>

#include <QString>
#include <QList>
#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>
#include <set>
#include <unordered_set>

#include "fulltext/Index.h"
#include "fulltext/Texts.h"
#include "store/StoreTable.h"
#include "store/gob.h"
#include "userdict/UserDictionary.h"

namespace fulltext {
namespace {

// The query's text with its quotes (straight or curly) made blanks; quoted says whether it had
// any: a quoted query is a phrase and nothing else.
std::string Unquoted(std::string_view query, bool& quoted) {
  std::string out;
  quoted = false;
  for (std::size_t i = 0; i < query.size();) {
    const std::size_t at = i;
    const char32_t c = NextCodePoint(query, i);
    if (c == U'"' || c == U'“' || c == U'”' || c == U'「' || c == U'」') {
      quoted = true;
      out += ' ';
    } else {
      out.append(query.substr(at, i - at));
    }
  }
  return out;
}

std::size_t Chars(std::string_view s) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < s.size(); ++n) NextCodePoint(s, i);
  return n;
}

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= 0x20) s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= 0x20) s.remove_suffix(1);
  return s;
}

// Where in an article's text the query matched: the phrase's first word where the rest follow,
// else the first word of the query found.
std::pair<std::size_t, std::size_t> Spot(const std::vector<TToken>& tokens,
                                         const std::vector<std::string>& terms) {
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (tokens[i].term != terms.front()) continue;
    std::size_t k = 1, j = i;
    std::size_t end = tokens[i].end;
    while (k < terms.size()) {
      // The next place's tokens (a compound and its parts share one).
      const unsigned want = tokens[j].position + 1;
      std::size_t found = tokens.size();
      for (std::size_t m = j + 1; m < tokens.size() && tokens[m].position <= want; ++m)
        if (tokens[m].position == want && tokens[m].term == terms[k]) found = m;
      if (found == tokens.size()) break;
      end = tokens[found].end;
      j = found;
      ++k;
    }
    if (k == terms.size()) return {tokens[i].begin, end};
  }
  const std::set<std::string> wanted(terms.begin(), terms.end());
  for (const TToken& t : tokens)
    if (wanted.count(t.term)) return {t.begin, t.end};
  return {0, 0};
}

// Our stores, opened for the first of our results of a search.
struct TStores {
  std::unique_ptr<TSQLiteDatabase> index, entries;
};

// The one text column of our entry id in a store, as UTF-8.
std::string StoredText(TSQLiteDatabase& store, const char* column, std::int64_t id) {
  std::string text;
  store.ForEachRow(std::string("SELECT ") + column + " FROM enci WHERE id = " + std::to_string(id),
                   [&](const TSQLiteRow& row) {
                     const std::string_view gbk = row.Text(0).value_or("");
                     QStringDecoder decoder("GBK");
                     text = QString(decoder.decode(QByteArrayView(
                                        gbk.data(), static_cast<qsizetype>(gbk.size()))))
                                .toStdString();
                     return false;
                   });
  return text;
}

// Our entry's headword and the text of its block ordinal.
void ReadOurs(TStores& stores, const std::filesystem::path& folder, TResult& r) {
  if (folder.empty()) return;
  if (!stores.index) {
    stores.index = std::make_unique<TSQLiteDatabase>((folder / IndexStoreName).string(),
                                                     IndexStoreKey);
    stores.entries = std::make_unique<TSQLiteDatabase>((folder / EntryStoreName).string(), nullptr);
  }
  r.headword = StoredText(*stores.index, "title", r.entryId);
  for (TBlock& b : EntryBlocks(StoredText(*stores.entries, "a", r.entryId))) {
    if (b.ordinal == r.block) {
      r.text = std::move(b.text);
      return;
    }
  }
}

}  // namespace

std::string CharsGbkLacks(std::string_view utf8) {
  std::string lacking;
  const QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
  std::unordered_set<char32_t> seen;
  for (const char32_t c : text.toUcs4()) {
    if (c < 0x80 || seen.count(c)) continue;
    QStringEncoder encoder("GBK");
    QStringDecoder decoder("GBK");
    const QString one = QString::fromUcs4(&c, 1);
    // The codec may put a substitute in silently: only the way back tells.
    const QString back = decoder.decode(encoder.encode(one));
    if (encoder.hasError() || back != one) {
      seen.insert(c);
      lacking += one.toStdString();
    }
  }
  return lacking;
}

TSearcher::TSearcher(TLexicon lexicon) : lexicon_(std::move(lexicon)) {}
TSearcher::~TSearcher() = default;

Xapian::Database* TSearcher::Opened(const std::filesystem::path& database) {
  auto& slot = open_[database];
  if (slot) {
    // A user dictionary's index is replaced whole when it is built again.
    if (!slot->reopen()) return slot.get();
  }
  slot = std::make_unique<Xapian::Database>(database.string());
  return slot.get();
}

std::vector<std::pair<std::size_t, std::size_t>> TSearcher::Marks(
    std::string_view text, const std::vector<std::string>& terms) {
  const std::set<std::string> wanted(terms.begin(), terms.end());
  std::vector<std::pair<std::size_t, std::size_t>> marks;
  for (const TToken& t : lexicon_.Tokens(text)) {
    if (!wanted.count(t.term)) continue;
    // A compound's part lies inside the compound's own mark, if that is marked too.
    if (!marks.empty() && t.begin < marks.back().second) continue;
    marks.emplace_back(t.begin, t.end);
  }
  return marks;
}

TAnswer TSearcher::Search(std::string_view query, const std::vector<TSource>& sources,
                          std::size_t limit) {
  TAnswer answer;
  bool quoted = false;
  const std::string text(Trimmed(Unquoted(Trimmed(query), quoted)));
  if (text.empty()) {
    answer.message = "请输入要在释义和例句中查找的词语或短语";
    return answer;
  }
  if (const std::size_t n = Chars(text); n > kMaxQueryChars) {
    answer.message = "要查找的内容太长（" + std::to_string(n) + " 个字），全文检索最多 " +
                     std::to_string(kMaxQueryChars) + " 个字";
    return answer;
  }
  std::vector<std::string> terms, content;
  for (const TToken& t : lexicon_.Tokens(text)) {
    if (t.part) continue;
    terms.push_back(t.term);
    if (!StopTerm(t.term)) content.push_back(t.term);
  }
  if (terms.empty()) {
    answer.message = "“" + text + "”里没有可查找的字词";
    return answer;
  }
  if (!quoted && content.empty()) {
    answer.message = "“" + text +
                     "”只含常用词（如 the、of、的），请加上别的词，或用引号把整个短语括起来";
    return answer;
  }
  if (const std::string lacking = CharsGbkLacks(text); !lacking.empty())
    answer.message = "“" + lacking + "”不在 GBK 字符集中，本词典里没有它，只在您的词典中查找";

  std::vector<Xapian::Query> tiers;
  if (terms.size() == 1)
    tiers.emplace_back(terms.front());
  else
    tiers.emplace_back(Xapian::Query::OP_PHRASE, terms.begin(), terms.end(),
                       static_cast<Xapian::termcount>(terms.size()));
  if (!quoted && content.size() > 1) {
    tiers.emplace_back(Xapian::Query::OP_NEAR, content.begin(), content.end(),
                       static_cast<Xapian::termcount>(content.size() + 3));
    tiers.emplace_back(Xapian::Query::OP_AND, content.begin(), content.end());
  } else if (!quoted && terms.size() > 1) {
    tiers.emplace_back(content.front());
  }

  answer.searched = true;
  TStores stores;
  std::vector<std::unordered_set<Xapian::docid>> seen(sources.size());
  std::vector<Xapian::Database*> dbs(sources.size(), nullptr);
  const auto Damaged = [&](TAnswer& a, std::size_t s, const std::string& why) {
    a.damaged.push_back(s);
    dbs[s] = nullptr;
    open_.erase(sources[s].database);
    if (!a.message.empty()) a.message += "\n";
    a.message += "“" + sources[s].name + "”的全文索引无法读取：" + why;
  };
  for (std::size_t s = 0; s < sources.size(); ++s) {
    try {
      dbs[s] = Opened(sources[s].database);
    } catch (const Xapian::Error& e) {
      Damaged(answer, s, e.get_msg());
    }
  }
  for (int rank = 0; rank < static_cast<int>(tiers.size()); ++rank) {
    for (std::size_t s = 0; s < sources.size(); ++s) {
      if (!dbs[s]) continue;
      if (limit && answer.results.size() >= limit) {
        answer.more = true;
        return answer;
      }
      try {
        Xapian::Enquire enquire(*dbs[s]);
        enquire.set_query(tiers[static_cast<std::size_t>(rank)]);
        // Unranked, in the order written: ours commonest first, a user's as the file is.
        enquire.set_weighting_scheme(Xapian::BoolWeight());
        enquire.set_docid_order(Xapian::Enquire::ASCENDING);
        const Xapian::doccount want =
            limit ? static_cast<Xapian::doccount>(limit - answer.results.size() + seen[s].size() + 1)
                  : dbs[s]->get_doccount();
        const Xapian::MSet found = enquire.get_mset(0, want);
        for (auto it = found.begin(); it != found.end(); ++it) {
          if (!seen[s].insert(*it).second) continue;
          if (limit && answer.results.size() >= limit) {
            answer.more = true;
            break;
          }
          TDocument d;
          if (sources[s].dictionary) {
            d = UnpackDocument(it.get_document().get_data());
          } else {
            const auto place = OurPlace(
                sources[s].database.parent_path() / kBlocksFile, *it);
            if (!place) throw std::runtime_error(std::string(kBlocksFile) + " 与索引不符");
            d.entryId = place->entryId;
            d.block = place->block;
          }
          TResult r;
          r.source = s;
          r.dictionary = sources[s].name;
          r.headword = d.headword;
          r.rank = rank;
          r.entryId = d.entryId;
          r.block = d.block;
          r.key = d.key;
          r.article = d.article;
          if (d.ours) {
            ReadOurs(stores, sources[s].stores, r);
          } else if (sources[s].dictionary) {
            try {
              const auto articles = sources[s].dictionary->Articles(d.headword);
              if (d.article < articles.size()) {
                const std::string plain = PlainText(articles[d.article].html);
                const auto [b, e] = Spot(lexicon_.Tokens(plain), terms);
                r.text = std::string(SentenceAround(plain, b, e));
              }
            } catch (const userdict::EUserDictionary&) {
              // The text is missing; the headword still leads to the article.
            }
          }
          r.marks = Marks(r.text, terms);
          answer.results.push_back(std::move(r));
        }
      } catch (const Xapian::Error& e) {
        Damaged(answer, s, e.get_msg());
      } catch (const ESQLiteException& e) {
        // enci.dbf itself failed: the store's error, as every look-up reports it.
        throw;
      } catch (const std::runtime_error& e) {
        Damaged(answer, s, e.what());
      }
    }
  }
  return answer;
}

}  // namespace fulltext
