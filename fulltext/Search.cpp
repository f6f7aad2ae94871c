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

// Whether the words of a text's tokens hold the phrase (in a row) or the near words (all within
// a window of places).
bool HasPhrase(const std::vector<TToken>& tokens, const std::vector<std::string>& terms) {
  const auto [b, e] = Spot(tokens, terms);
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
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (std::find(content.begin(), content.end(), tokens[i].term) == content.end()) continue;
    std::set<std::string> seen;
    for (std::size_t j = i; j < tokens.size() && tokens[j].position < tokens[i].position + window;
         ++j)
      if (std::find(content.begin(), content.end(), tokens[j].term) != content.end())
        seen.insert(tokens[j].term);
    if (seen.size() == std::set<std::string>(content.begin(), content.end()).size()) return true;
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
    const std::vector<TToken> tokens = lexicon.Tokens(plain);
    if (check == TCheck::Phrase && !HasPhrase(tokens, terms)) return false;
    if (check == TCheck::Near && !HasNear(tokens, content)) return false;
    const auto [b, e] = Spot(tokens, terms);
    r.text = std::string(SentenceAround(plain, b, e));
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
    answer.message =
        "“" + text + "”只含常用词（如 the、of、的），请加上别的词，或用引号把整个短语括起来";
    return answer;
  }
  if (const std::string lacking = CharsGbkLacks(text); !lacking.empty())
    answer.message = "“" + lacking + "”不在 GBK 字符集中，本词典里没有它，只在您的词典中查找";

  std::vector<Xapian::Query> tiers;
  std::vector<TCheck> checks;  // what a text found without places must be checked for
  if (terms.size() == 1) {
    tiers.emplace_back(terms.front());
    checks.push_back(TCheck::None);
  } else {
    tiers.emplace_back(Xapian::Query::OP_PHRASE, terms.begin(), terms.end(),
                       static_cast<Xapian::termcount>(terms.size()));
    checks.push_back(TCheck::Phrase);
  }
  if (!quoted && content.size() > 1) {
    tiers.emplace_back(Xapian::Query::OP_NEAR, content.begin(), content.end(),
                       static_cast<Xapian::termcount>(content.size() + kNearSlack));
    checks.push_back(TCheck::Near);
    tiers.emplace_back(Xapian::Query::OP_AND, content.begin(), content.end());
    checks.push_back(TCheck::None);
  } else if (!quoted && terms.size() > 1) {
    tiers.emplace_back(content.front());
    checks.push_back(TCheck::None);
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
      dbs[s] = Opened(sources[s].database, !sources[s].dictionary);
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
        // A user's index keeps no places (they would make it five times larger): its phrase
        // and its near words are found as all words, then checked in the article's text.
        const TCheck check = dbs[s]->has_positions() ? TCheck::None : checks[rank];
        Xapian::doccount offset = 0, examined = 0;
        bool exhausted = false;
        while (!exhausted && !(limit && answer.results.size() >= limit)) {
          const Xapian::doccount page =
              check != TCheck::None ? 200
              : limit               ? static_cast<Xapian::doccount>(limit - answer.results.size() +
                                                      seen[s].size() + 1)
                                    : dbs[s]->get_doccount();
          const Xapian::MSet found = enquire.get_mset(offset, page);
          exhausted = found.size() < page || check == TCheck::None;
          offset += page;
          for (auto it = found.begin(); it != found.end(); ++it) {
            if (seen[s].count(*it)) continue;
            if (limit && answer.results.size() >= limit) {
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
            r.dictionary = sources[s].name;
            r.rank = rank;
            if (!sources[s].dictionary) {
              const auto place = OurPlace(sources[s].database.parent_path() / kBlocksFile, *it);
              if (!place) throw std::runtime_error(std::string(kBlocksFile) + " 与索引不符");
              r.entryId = place->entryId;
              r.block = place->block;
              ReadOurs(stores, sources[s].stores, r);
            } else {
              const auto place = UserPlace(sources[s].database, *it);
              if (!place) throw std::runtime_error(std::string(kPlacesFile) + " 与索引不符");
              r.key = place->key;
              r.article = place->article;
              if (!ReadArticle(lexicon_, *sources[s].dictionary, terms, content, check, r))
                continue;  // the words are there, but not as the query has them
            }
            seen[s].insert(*it);
            r.marks = Marks(r.text, terms);
            answer.results.push_back(std::move(r));
          }
        }
      } catch (const Xapian::Error& e) {
        Damaged(answer, s, e.get_msg());
      } catch (const ESQLiteException&) {
        throw;  // enci.dbf itself failed: the store's error, as every look-up reports it
      } catch (const std::runtime_error& e) {
        Damaged(answer, s, e.what());
      }
    }
  }
  return answer;
}

}  // namespace fulltext
