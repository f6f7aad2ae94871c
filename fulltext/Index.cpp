#include "fulltext/Index.h"

#include <xapian.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <stdexcept>
#include <thread>
#include <unordered_set>

#include "fulltext/Texts.h"
#include "userdict/Bytes.h"
#include "userdict/UserDictionary.h"

namespace fs = std::filesystem;

namespace fulltext {
namespace {

using userdict::PutLe;
using userdict::PutVarint;

constexpr std::size_t kMaxTokens = 20000;  // of one document: a hostile article stops there
constexpr std::uint64_t kOurCommitEvery = 250000;

// Returns whether the text gave any word. places: with each word's place, for phrases.
bool AddText(Xapian::Document& doc, const TLexicon& lexicon, std::string_view text, bool places) {
  const std::vector<TToken> tokens = lexicon.Tokens(text);
  const std::size_t n = std::min(tokens.size(), kMaxTokens);
  for (std::size_t i = 0; i < n; ++i) {
    if (places)
      doc.add_posting(tokens[i].term, tokens[i].position + 1);
    else
      doc.add_term(tokens[i].term);
  }
  return n > 0;
}

// A number kept in a database's metadata; 0 when there is none.
std::uint64_t Number(const std::string& text) {
  std::uint64_t n = 0;
  std::from_chars(text.data(), text.data() + text.size(), n);
  return n;
}

std::uint64_t GetLe(const unsigned char* in, int bytes) {
  std::uint64_t v = 0;
  for (int b = bytes - 1; b >= 0; --b) v = v << 8 | in[b];
  return v;
}

bool GetVarint(const std::string& in, std::size_t& at, std::uint64_t& v) {
  v = 0;
  for (int shift = 0; shift < 64 && at < in.size(); shift += 7) {
    const auto b = static_cast<unsigned char>(in[at++]);
    v |= static_cast<std::uint64_t>(b & 0x7F) << shift;
    if (!(b & 0x80)) return true;
  }
  return false;
}

// size bytes at offset of a file kept open; false past its end.
bool ReadAt(std::ifstream& in, std::uint64_t offset, char* out, std::size_t size) {
  in.clear();
  return in.seekg(static_cast<std::streamoff>(offset)) &&
         in.read(out, static_cast<std::streamsize>(size));
}

void RemoveAll(const fs::path& p) {
  std::error_code ignored;
  fs::remove_all(p, ignored);
}

// "went" in <div C="formof"><a C="fw" href="#go">go</a> 的...
void AddFormOf(TLexicon& lexicon, const TEntryText& e) {
  static constexpr std::string_view kFormOf = "<div C=\"formof\"><a C=\"fw\" href=\"#";
  const std::size_t at = e.markup.find(kFormOf);
  if (at == std::string::npos) return;
  const std::size_t from = at + kFormOf.size();
  const std::size_t q = e.markup.find('"', from);
  if (q == std::string::npos) return;
  std::string form = e.title, lemma = e.markup.substr(from, q - from);
  LowerAscii(form);
  LowerAscii(lemma);
  if (form.find(' ') == std::string::npos && lemma.find(' ') == std::string::npos)
    lexicon.AddForm(std::move(form), std::move(lemma));
}

}  // namespace

TOurPlaces::TOurPlaces(const fs::path& blocksFile) : in_(blocksFile, std::ios::binary) {}

std::optional<TOurPlace> TOurPlaces::At(unsigned docid) {
  unsigned char b[6];
  if (docid == 0 || !ReadAt(in_, (docid - 1) * std::uint64_t{6}, reinterpret_cast<char*>(b), 6))
    return std::nullopt;
  return TOurPlace{static_cast<std::int64_t>(GetLe(b, 4)), static_cast<unsigned>(GetLe(b + 4, 2))};
}

TUserPlaces::TUserPlaces(const fs::path& index)
    : places_(index / kPlacesFile, std::ios::binary),
      blocks_(index / kPlaceBlocksFile, std::ios::binary) {
  std::error_code error;
  placesBytes_ = fs::file_size(index / kPlacesFile, error);
  if (error) placesBytes_ = 0;
}

std::optional<TUserPlace> TUserPlaces::At(unsigned docid) {
  if (docid == 0) return std::nullopt;
  const std::uint64_t block = (docid - 1) / kPlacesPerBlock;
  unsigned char entry[16];
  if (!ReadAt(blocks_, block * 8, reinterpret_cast<char*>(entry), 8)) return std::nullopt;
  const std::uint64_t from = GetLe(entry, 4);
  // The next block's start ends this one; the last runs to the file's end.
  const std::uint64_t to = ReadAt(blocks_, block * 8 + 8, reinterpret_cast<char*>(entry + 8), 8)
                               ? GetLe(entry + 8, 4)
                               : placesBytes_;
  if (to < from || to - from > kPlacesPerBlock * 20) return std::nullopt;
  std::string bytes(to - from, '\0');
  if (!ReadAt(places_, from, bytes.data(), bytes.size())) return std::nullopt;
  TUserPlace place{GetLe(entry + 4, 4), 0};
  std::size_t at = 0;
  for (unsigned k = 0; k <= (docid - 1) % kPlacesPerBlock; ++k) {
    std::uint64_t step = 0, article = 0;
    if (!GetVarint(bytes, at, step) || ((step & 1) && !GetVarint(bytes, at, article)))
      return std::nullopt;
    place.key += step >> 1;
    place.article = static_cast<unsigned>(article);
  }
  return place;
}

TLexicon LexiconOfEntries(const std::vector<TEntryText>& entries) {
  TLexicon lexicon;
  for (const TEntryText& e : entries) {
    AddFormOf(lexicon, e);
    lexicon.AddChineseWord(e.title);
  }
  return lexicon;
}

namespace {

// What one document of ours stands for, while the builder writes it.
struct TOurDocument {
  std::int64_t entryId = 0;
  unsigned block = 0;  // the block's ordinal in the entry
  std::string text;    // indexed, never kept
};

}  // namespace

TOurIndexFigures WriteOurIndex(const std::vector<TEntryText>& entries, const TLexicon& lexicon,
                               const fs::path& folder, unsigned threads) {
  TOurIndexFigures figures;
  std::vector<TOurDocument> docs;
  {
    std::unordered_set<std::size_t> seen;
    for (const TEntryText& e : entries) {
      for (TBlock& b : EntryBlocks(e.markup)) {
        ++figures.blocks;
        if (!seen.insert(std::hash<std::string>{}(b.text)).second) continue;
        // The headword, as the text, is read back from the stores.
        docs.push_back({e.id, b.ordinal, std::move(b.text)});
      }
    }
  }
  figures.documents = docs.size();
  const fs::path out = folder / kFolder;
  fs::create_directories(out);
  threads = std::max(1u, std::min(threads, 8u));
  std::vector<fs::path> parts;
  for (unsigned t = 0; t < threads; ++t) parts.push_back(out / ("part-" + std::to_string(t)));
  std::vector<std::exception_ptr> failures(threads);
  const auto writePart = [&](unsigned t) {
    try {
      TLexicon own(lexicon);
      const std::size_t from = docs.size() * t / threads, to = docs.size() * (t + 1) / threads;
      Xapian::WritableDatabase db(parts[t].string(),
                                  Xapian::DB_CREATE_OR_OVERWRITE | Xapian::DB_NO_TERMLIST);
      for (std::size_t i = from; i < to; ++i) {
        Xapian::Document doc;
        AddText(doc, own, docs[i].text, true);
        // The text is read back from enci.dbf: kept here it would double the index.
        docs[i].text.clear();
        db.add_document(doc);
        if ((i - from + 1) % kOurCommitEvery == 0) db.commit();
      }
      db.commit();
      db.close();
    } catch (...) {
      failures[t] = std::current_exception();
    }
  };
  std::vector<std::thread> workers;
  for (unsigned t = 1; t < threads; ++t) workers.emplace_back(writePart, t);
  writePart(0);
  for (auto& w : workers) w.join();
  for (auto& f : failures)
    if (f) std::rethrow_exception(f);
  try {
    // One database, the parts' documents in order, compacted.
    Xapian::Database all;
    for (const fs::path& p : parts) all.add_database(Xapian::Database(p.string()));
    const fs::path target = out / kOurDatabase;
    RemoveAll(target);
    all.compact(target.string(), Xapian::DBCOMPACT_MULTIPASS);
  } catch (const Xapian::Error& e) {
    throw std::runtime_error("full-text index: " + e.get_description());
  }
  for (const fs::path& p : parts) RemoveAll(p);
  std::string blocks;
  blocks.reserve(docs.size() * 6);
  for (const TOurDocument& d : docs) {
    PutLe(blocks, static_cast<std::uint64_t>(d.entryId), 4);
    PutLe(blocks, std::min(d.block, 0xFFFFu), 2);
  }
  std::ofstream(out / kBlocksFile, std::ios::binary | std::ios::trunc) << blocks;
  lexicon.Save(out / kLexiconFile);
  figures.bytes = FolderBytes(out / kOurDatabase) + blocks.size();
  return figures;
}

std::uint64_t FolderBytes(const fs::path& folder) {
  std::uint64_t bytes = 0;
  std::error_code error;
  for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error)) {
    std::error_code sizeError;
    if (it->is_regular_file(sizeError)) {
      const auto size = it->file_size(sizeError);
      if (!sizeError) bytes += size;
    }
  }
  return bytes;
}

std::string FileStamp(const fs::path& file) {
  std::error_code error;
  const fs::path absolute = fs::absolute(file, error);
  const auto size = fs::file_size(file, error);
  const auto time = fs::last_write_time(file, error);
  if (error) return {};
  return (absolute.empty() ? file : absolute).string() + '\n' + std::to_string(size) + '\n' +
         std::to_string(time.time_since_epoch().count());
}

TUserIndexState UserIndexState(const fs::path& folder, const fs::path& file) {
  TUserIndexState state;
  const std::string stamp = FileStamp(file);
  std::error_code error;
  if (fs::exists(folder / "index", error)) {
    try {
      Xapian::Database db((folder / "index").string());
      // An index of the earlier form (five bytes of places a document) is built again and not
      // searched meanwhile: its places cannot be read.
      if (db.get_metadata("places").empty()) {
      } else if (db.get_metadata("stamp") == stamp && !stamp.empty()) {
        state.complete = true;
      } else {
        state.stale = true;
      }
    } catch (const Xapian::Error&) {
      state.damaged = true;
    }
  }
  if (fs::exists(folder / "building", error)) {
    try {
      Xapian::Database db((folder / "building").string());
      if (db.get_metadata("stamp") == stamp && !stamp.empty()) {
        state.resumeAt = Number(db.get_metadata("next"));
        state.total = Number(db.get_metadata("total"));
      }
    } catch (const Xapian::Error&) {
      // A half-built index that cannot be read is started again.
    }
  }
  return state;
}

namespace {

// A user dictionary's index while it is built in folder/building: its database and its places,
// committed together, so that the work done survives a stop.
class TUserIndexBuild {
 public:
  TUserIndexBuild(const fs::path& folder, std::string stamp, std::uint64_t total,
                  TUserIndexReport& report)
      : building_(folder / "building"), report_(report) {
    if (!TakeUp(stamp)) Start(stamp, total);
  }

  std::uint64_t Next() const { return next_; }

  void Add(const Xapian::Document& doc, std::uint64_t key, unsigned article) {
    const Xapian::docid docid = db_->add_document(doc);
    if ((docid - 1) % kPlacesPerBlock == 0) {
      PutLe(blocks_, placesBytes_ + places_.size(), 4);
      PutLe(blocks_, key, 4);
      lastKey_ = key;
    }
    // ForEachHeadword gives the keys in order: the step is never negative.
    PutVarint(places_, (key - lastKey_) * 2 + (article ? 1 : 0));
    if (article) PutVarint(places_, article);
    lastKey_ = key;
    ++report_.articles;
  }

  // The documents so far, and the keys read up to next.
  void Commit(std::uint64_t next) {
    next_ = next;
    const std::uint64_t bytes = placesBytes_ + places_.size();
    db_->set_metadata("next", std::to_string(next_));
    db_->set_metadata("skipped", std::to_string(report_.skipped));
    db_->set_metadata("docs", std::to_string(db_->get_doccount()));
    db_->set_metadata("places", std::to_string(bytes));
    db_->set_metadata("lastkey", std::to_string(lastKey_));
    db_->commit();
    Append(kPlacesFile, places_);
    Append(kPlaceBlocksFile, blocks_);
    placesBytes_ = bytes;
  }

  // Compacted, the index takes half the room; it takes the old one's place only once whole.
  void Finish(const fs::path& folder, const std::function<void()>& between) {
    db_->set_metadata("complete", "1");
    db_->commit();
    db_->close();
    db_.reset();
    const fs::path compact = folder / "compact", old = folder / "old", index = folder / "index";
    RemoveAll(compact);
    RemoveAll(old);
    struct TPausing : Xapian::Compactor {
      const std::function<void()>& between;
      explicit TPausing(const std::function<void()>& b) : between(b) {}
      void set_status(const std::string&, const std::string&) override {
        if (between) between();
      }
    } pausing(between);
    Xapian::Database(building_.string())
        .compact(compact.string(), Xapian::DBCOMPACT_MULTIPASS, 0, pausing);
    fs::copy_file(building_ / kPlacesFile, compact / kPlacesFile);
    fs::copy_file(building_ / kPlaceBlocksFile, compact / kPlaceBlocksFile);
    std::error_code error;
    if (fs::exists(index, error)) fs::rename(index, old);
    fs::rename(compact, index);
    RemoveAll(old);
    RemoveAll(building_);
  }

  void Close() { db_->close(); }

 private:
  // Work committed for the same file, taken up when its places hold every document committed.
  bool TakeUp(const std::string& stamp) {
    try {
      db_ = std::make_unique<Xapian::WritableDatabase>(building_.string(),
                                                       Xapian::DB_OPEN | Xapian::DB_NO_TERMLIST);
    } catch (const Xapian::DatabaseError&) {
      return false;  // none yet, or a damaged one: started again
    }
    const std::uint64_t docs = Number(db_->get_metadata("docs"));
    const std::uint64_t bytes = Number(db_->get_metadata("places"));
    const std::uint64_t blocks = (docs + kPlacesPerBlock - 1) / kPlacesPerBlock * 8;
    std::error_code placesError, blocksError;
    const auto placesSize = fs::file_size(building_ / kPlacesFile, placesError);
    const auto blocksSize = fs::file_size(building_ / kPlaceBlocksFile, blocksError);
    if (db_->get_metadata("stamp") != stamp || db_->get_doccount() != docs || placesError ||
        blocksError || placesSize < bytes || blocksSize < blocks) {
      db_.reset();
      return false;
    }
    fs::resize_file(building_ / kPlacesFile, bytes);
    fs::resize_file(building_ / kPlaceBlocksFile, blocks);
    placesBytes_ = bytes;
    lastKey_ = Number(db_->get_metadata("lastkey"));
    next_ = Number(db_->get_metadata("next"));
    report_.skipped = Number(db_->get_metadata("skipped"));
    return true;
  }

  void Start(const std::string& stamp, std::uint64_t total) {
    RemoveAll(building_);
    // No term lists: documents are never replaced one by one, the index is built anew.
    db_ = std::make_unique<Xapian::WritableDatabase>(
        building_.string(), Xapian::DB_CREATE_OR_OVERWRITE | Xapian::DB_NO_TERMLIST);
    db_->set_metadata("stamp", stamp);
    db_->set_metadata("total", std::to_string(total));
    std::ofstream(building_ / kPlacesFile, std::ios::binary | std::ios::trunc);
    std::ofstream(building_ / kPlaceBlocksFile, std::ios::binary | std::ios::trunc);
  }

  void Append(std::string_view name, std::string& pending) {
    std::ofstream out(building_ / name, std::ios::binary | std::ios::app);
    out.write(pending.data(), static_cast<std::streamsize>(pending.size()));
    out.flush();
    if (!out) throw std::runtime_error("写入全文索引时出错（磁盘可能已满）");
    pending.clear();
  }

  const fs::path building_;
  TUserIndexReport& report_;
  std::unique_ptr<Xapian::WritableDatabase> db_;
  std::string places_, blocks_;  // not yet written
  std::uint64_t placesBytes_ = 0, lastKey_ = 0, next_ = 0;
};

// The articles of one key as documents; how many. A damaged article is counted as skipped: the
// rest are still worth having.
std::uint64_t AddArticles(const userdict::TUserDictionary& dictionary, const std::string& headword,
                          std::uint64_t number, const TLexicon& lexicon,
                          std::unordered_set<std::size_t>& seen, TUserIndexBuild& build,
                          TUserIndexReport& report) {
  std::uint64_t added = 0;
  try {
    const std::vector<userdict::TArticle> articles = dictionary.Articles(headword);
    for (unsigned a = 0; a < articles.size() && number <= 0xFFFFFFFFu; ++a) {
      // An article reached by several keys (@@@LINK=) is one document.
      if (!seen.insert(std::hash<std::string>{}(articles[a].html)).second) continue;
      Xapian::Document doc;
      // Without places: they would make the index five times larger; the search checks a
      // phrase in the text of the articles that hold its words.
      if (!AddText(doc, lexicon, WithoutPronunciations(PlainText(articles[a].html)), false))
        continue;
      build.Add(doc, number, a);
      ++added;
    }
  } catch (const userdict::EUserDictionary&) {
    ++report.skipped;
  } catch (const std::bad_alloc&) {
    ++report.skipped;
  }
  return added;
}

}  // namespace

TUserIndexReport IndexUserDictionary(
    const userdict::TUserDictionary& dictionary, const TLexicon& lexicon, const fs::path& folder,
    const std::atomic<bool>& cancel,
    const std::function<void(std::uint64_t, std::uint64_t)>& progress,
    const TUserIndexLimits& limits) {
  using TOutcome = TUserIndexReport::TOutcome;
  TUserIndexReport report;
  const std::uint64_t total = dictionary.HeadwordCount();
  const auto failed = [&](const std::string& why) {
    RemoveAll(folder / "building");
    RemoveAll(folder / "compact");
    report.outcome = TOutcome::Failed;
    std::error_code error;
    report.message = why + (fs::exists(folder / "index", error) ? "；原有的全文索引仍然可用" : "");
    return report;
  };
  try {
    fs::create_directories(folder);
    TUserIndexBuild build(folder, FileStamp(dictionary.File()), total, report);
    TLexicon own(lexicon);
    std::unordered_set<std::size_t> seen;
    std::uint64_t sinceCommit = 0, next = build.Next();
    bool stopped = false;
    std::string overBound;
    const auto commit = [&] {
      build.Commit(next);
      sinceCommit = 0;
      if (limits.maxBytes && FolderBytes(folder / "building") > limits.maxBytes)
        overBound = "全文索引超出了缓存的上限（" + std::to_string(limits.maxBytes >> 20) + " MB）";
      if (progress) progress(next, total);
    };
    dictionary.ForEachHeadword(next, [&](std::uint64_t number, const std::string& headword) {
      if (limits.between) limits.between();
      if (cancel.load(std::memory_order_relaxed)) {
        stopped = true;
        return false;
      }
      sinceCommit += AddArticles(dictionary, headword, number, own, seen, build, report);
      next = number + 1;
      // Between keys, so that a restart never adds a key's articles twice; before Xapian's own
      // flush (at 10,000 documents), whose documents no "next" would account for.
      if (sinceCommit >= limits.commitEvery) commit();
      return overBound.empty();
    });
    commit();
    if (!overBound.empty()) return failed(overBound);
    if (stopped) {
      build.Close();
      report.outcome = TOutcome::Cancelled;
      return report;
    }
    build.Finish(folder, limits.between);
    if (progress) progress(total, total);
  } catch (const Xapian::Error& e) {
    return failed("写入全文索引时出错（磁盘可能已满）：" + e.get_msg());
  } catch (const fs::filesystem_error& e) {
    return failed(std::string("写入全文索引时出错（磁盘可能已满）：") + e.what());
  } catch (const userdict::EUserDictionary& e) {
    return failed(e.what());
  } catch (const std::runtime_error& e) {
    return failed(e.what());
  }
  return report;
}

}  // namespace fulltext
