#include "fulltext/Search.h"

#include <xapian.h>

#include <QList>
#include <QString>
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

enum class TCheck { None, Phrase, Near };
// Near words lie within the query's count of words and this many more.
constexpr unsigned kNearSlack = 3;
// Texts a search reads to check a phrase in an index without places, for one screen.
constexpr Xapian::doccount kMaxChecked = 5000;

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

// Whether the words of a text's tokens hold the phrase (in a row), given where Spot found it, or
// the near words (all within a window of places).
bool HasPhrase(const std::vector<TToken>& tokens, const std::vector<std::string>& terms,
               std::pair<std::size_t, std::size_t> spot) {
  const auto [b, e] = spot;
  if (b == e) return false;
  if (terms.size() == 1) return true;
  // Spot falls back on a single word: the phrase is there only if its span holds more.
  std::size_t words = 0;
  for (const TToken& t : tokens)
    if (!t.part && t.begin >= b && t.end <= e) ++words;
  return words >= terms.size();
}

bool HasNear(const std::vector<TToken>& tokens, const std::vector<std::string>& content) {
  const unsigned window = static_cast<unsigned>(content.size() + kNearSlack);
  std::vector<std::string> distinct(content);
  std::sort(distinct.begin(), distinct.end());
  distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
  // Each token's word among the distinct ones, or none.
  std::vector<std::size_t> word(tokens.size(), distinct.size());
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const auto at = std::lower_bound(distinct.begin(), distinct.end(), tokens[i].term);
    if (at != distinct.end() && *at == tokens[i].term)
      word[i] = static_cast<std::size_t>(at - distinct.begin());
  }
  std::vector<bool> seen(distinct.size());
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (word[i] == distinct.size()) continue;
    std::fill(seen.begin(), seen.end(), false);
    std::size_t count = 0;
    for (std::size_t j = i; j < tokens.size() && tokens[j].position < tokens[i].position + window;
         ++j)
      if (word[j] != distinct.size() && !seen[word[j]]) {
        seen[word[j]] = true;
        ++count;
      }
    if (count == distinct.size()) return true;
  }
  return false;
}

// The headword of a user's key, by its number.
std::string HeadwordAt(const userdict::TUserDictionary& dictionary, std::uint64_t key) {
  std::string headword;
  dictionary.ForEachHeadword(key, [&](std::uint64_t, const std::string& h) {
    headword = h;
    return false;
  });
  return headword;
}

// A user's article as a result: its headword and the sentence that matched; false when the
// check asked for fails on its text.
bool ReadArticle(const TLexicon& lexicon, const userdict::TUserDictionary& dictionary,
                 const std::vector<std::string>& terms, const std::vector<std::string>& content,
                 TCheck check, TResult& r) {
  try {
    r.headword = HeadwordAt(dictionary, r.key);
    const auto articles = dictionary.Articles(r.headword);
    if (r.article >= articles.size()) return check == TCheck::None;
    const std::string plain = PlainText(articles[r.article].html);
    // Read as it was indexed; the pronunciations' blanks keep every byte where it was.
    const std::vector<TToken> tokens = lexicon.Tokens(WithoutPronunciations(plain));
    const auto spot = Spot(tokens, terms);
    if (check == TCheck::Phrase && !HasPhrase(tokens, terms, spot)) return false;
    if (check == TCheck::Near && !HasNear(tokens, content)) return false;
    r.text = std::string(SentenceAround(plain, spot.first, spot.second));
  } catch (const userdict::EUserDictionary&) {
    // The text is missing; the headword still leads to the article.
    return check == TCheck::None;
  }
  return true;
}

// Our stores, opened for the first of our results of a search.
struct TStores {
  std::unique_ptr<TSQLiteDatabase> index, entries;
};

// The one text column of our entry id in a store, as UTF-8.
std::string StoredText(TSQLiteDatabase& store, const char* column, std::int64_t id) {
  std::string text;
  store.ForEachRow(
      std::string("SELECT ") + column + " FROM enci WHERE id = " + std::to_string(id),
      [&](const TSQLiteRow& row) {
        const std::string_view gbk = row.Text(0).value_or("");
        QStringDecoder decoder("GBK");
        text =
            QString(decoder.decode(QByteArrayView(gbk.data(), static_cast<qsizetype>(gbk.size()))))
                .toStdString();
        return false;
      });
  return text;
}

// Our entry's headword and the text of its block ordinal.
void ReadOurs(TStores& stores, const std::filesystem::path& folder, TResult& r) {
  if (folder.empty()) return;
  if (!stores.index) {
    stores.index =
        std::make_unique<TSQLiteDatabase>((folder / IndexStoreName).string(), IndexStoreKey);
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

// A query as the indexes are asked it: its terms, those of them that are no stop words, and
// the tiers of queries, best first, each with what a text found without places is checked for.
struct TQuery {
  bool quoted = false;
  std::vector<std::string> terms, content;
  std::vector<Xapian::Query> tiers;
  std::vector<TCheck> checks;
};

// The query read; false, with the answer's message saying why, when it is refused.
bool ParseQuery(std::string_view typed, const TLexicon& lexicon, TQuery& q, TAnswer& answer) {
  const std::string text(Trimmed(Unquoted(Trimmed(typed), q.quoted)));
  if (text.empty()) {
    answer.message = "请输入要在释义和例句中查找的词语或短语";
    return false;
  }
  if (const std::size_t n = CodePoints(text); n > kMaxQueryChars) {
    answer.message = "要查找的内容太长（" + std::to_string(n) + " 个字），全文检索最多 " +
                     std::to_string(kMaxQueryChars) + " 个字";
    return false;
  }
  for (const TToken& t : lexicon.Tokens(text)) {
    if (t.part) continue;
    q.terms.push_back(t.term);
    if (!StopTerm(t.term)) q.content.push_back(t.term);
  }
  if (q.terms.empty()) {
    answer.message = "“" + text + "”里没有可查找的字词";
    return false;
  }
  if (!q.quoted && q.content.empty()) {
    answer.message =
        "“" + text + "”只含常用词（如 the、of、的），请加上别的词，或用引号把整个短语括起来";
    return false;
  }
  if (const std::string lacking = CharsGbkLacks(text); !lacking.empty())
    answer.message = "“" + lacking + "”不在 GBK 字符集中，本词典里没有它，只在您的词典中查找";
  return true;
}

// The phrase whole; unquoted, its content words near one another, then anywhere.
void AddTiers(TQuery& q) {
  const auto add = [&](Xapian::Query query, TCheck check) {
    q.tiers.push_back(std::move(query));
    q.checks.push_back(check);
  };
  if (q.terms.size() == 1)
    add(Xapian::Query(q.terms.front()), TCheck::None);
  else
    add(Xapian::Query(Xapian::Query::OP_PHRASE, q.terms.begin(), q.terms.end(),
                      static_cast<Xapian::termcount>(q.terms.size())),
        TCheck::Phrase);
  if (!q.quoted && q.content.size() > 1) {
    add(Xapian::Query(Xapian::Query::OP_NEAR, q.content.begin(), q.content.end(),
                      static_cast<Xapian::termcount>(q.content.size() + kNearSlack)),
        TCheck::Near);
    add(Xapian::Query(Xapian::Query::OP_AND, q.content.begin(), q.content.end()), TCheck::None);
  } else if (!q.quoted && q.terms.size() > 1) {
    add(Xapian::Query(q.content.front()), TCheck::None);
  }
}

// One source while a search runs: its database, its places file kept open, the documents
// given already.
struct TOpenSource {
  Xapian::Database* db = nullptr;
  std::unique_ptr<TOurPlaces> ours;
  std::unique_ptr<TUserPlaces> user;
  std::unordered_set<Xapian::docid> seen;
};

// The result document docid of source s stands for; false when its text fails the check.
bool ReadResult(const TLexicon& lexicon, const TQuery& q, TCheck check, const TSource& source,
                TOpenSource& open, TStores& stores, Xapian::docid docid, TResult& r) {
  if (!source.dictionary) {
    if (!open.ours)
      open.ours = std::make_unique<TOurPlaces>(source.database.parent_path() / kBlocksFile);
    const auto place = open.ours->At(docid);
    if (!place) throw std::runtime_error(std::string(kBlocksFile) + " 与索引不符");
    r.entryId = place->entryId;
    r.block = place->block;
    ReadOurs(stores, source.stores, r);
    return true;
  }
  if (!open.user) open.user = std::make_unique<TUserPlaces>(source.database);
  const auto place = open.user->At(docid);
  if (!place) throw std::runtime_error(std::string(kPlacesFile) + " 与索引不符");
  r.key = place->key;
  r.article = place->article;
  // The words are there, but maybe not as the query has them.
  return ReadArticle(lexicon, *source.dictionary, q.terms, q.content, check, r);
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

Xapian::Database* TSearcher::Opened(const std::filesystem::path& database, bool kept) {
  auto& slot = open_[database];
  // A user dictionary's index is replaced whole, under the same name, when it is built again:
  // it is opened anew for every search. Ours never changes while the program runs.
  if (!slot || !kept) slot = std::make_unique<Xapian::Database>(database.string());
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

namespace {

// One tier of the query in one source, unranked in the order written (ours commonest first, a
// user's as the file is), until the answer holds limit results (0: every match).
void SearchTier(TSearcher& searcher, const TLexicon& lexicon, const TQuery& q, std::size_t rank,
                const TSource& source, std::size_t s, TOpenSource& open, TStores& stores,
                std::size_t limit, TAnswer& answer) {
  Xapian::Enquire enquire(*open.db);
  enquire.set_query(q.tiers[rank]);
  enquire.set_weighting_scheme(Xapian::BoolWeight());
  enquire.set_docid_order(Xapian::Enquire::ASCENDING);
  // A user's index keeps no places (they would make it five times larger): its phrase and its
  // near words are found as all words, then checked in the article's text.
  const TCheck check = open.db->has_positions() ? TCheck::None : q.checks[rank];
  const auto full = [&] { return limit && answer.results.size() >= limit; };
  Xapian::doccount offset = 0, examined = 0;
  bool exhausted = false;
  while (!exhausted && !full()) {
    const Xapian::doccount page =
        check != TCheck::None ? 200
        : limit
            ? static_cast<Xapian::doccount>(limit - answer.results.size() + open.seen.size() + 1)
            : open.db->get_doccount();
    const Xapian::MSet found = enquire.get_mset(offset, page);
    exhausted = found.size() < page || check == TCheck::None;
    offset += page;
    for (auto it = found.begin(); it != found.end(); ++it) {
      if (open.seen.count(*it)) continue;
      if (full()) {
        answer.more = true;
        break;
      }
      if (limit && ++examined > kMaxChecked) {
        // So many texts hold the words apart that the phrase may be further on.
        answer.more = true;
        exhausted = true;
        break;
      }
      TResult r;
      r.source = s;
      r.dictionary = source.name;
      r.rank = static_cast<int>(rank);
      if (!ReadResult(lexicon, q, check, source, open, stores, *it, r)) continue;
      open.seen.insert(*it);
      r.marks = searcher.Marks(r.text, q.terms);
      answer.results.push_back(std::move(r));
    }
  }
}

}  // namespace

TAnswer TSearcher::Search(std::string_view query, const std::vector<TSource>& sources,
                          std::size_t limit) {
  TAnswer answer;
  TQuery q;
  if (!ParseQuery(query, lexicon_, q, answer)) return answer;
  AddTiers(q);
  answer.searched = true;
  TStores stores;
  std::vector<TOpenSource> open(sources.size());
  const auto damaged = [&](std::size_t s, const std::string& why) {
    answer.damaged.push_back(s);
    open[s].db = nullptr;
    open_.erase(sources[s].database);
    if (!answer.message.empty()) answer.message += "\n";
    answer.message += "“" + sources[s].name + "”的全文索引无法读取：" + why;
  };
  for (std::size_t s = 0; s < sources.size(); ++s) {
    try {
      open[s].db = Opened(sources[s].database, !sources[s].dictionary);
    } catch (const Xapian::Error& e) {
      damaged(s, e.get_msg());
    }
  }
  for (std::size_t rank = 0; rank < q.tiers.size(); ++rank) {
    for (std::size_t s = 0; s < sources.size(); ++s) {
      if (!open[s].db) continue;
      if (limit && answer.results.size() >= limit) {
        answer.more = true;
        return answer;
      }
      try {
        SearchTier(*this, lexicon_, q, rank, sources[s], s, open[s], stores, limit, answer);
      } catch (const Xapian::Error& e) {
        damaged(s, e.get_msg());
      } catch (const ESQLiteException&) {
        throw;  // enci.dbf itself failed: the store's error, as every look-up reports it
      } catch (const std::runtime_error& e) {
        damaged(s, e.what());
      }
    }
  }
  return answer;
}

}  // namespace fulltext
