#include "fulltext/Index.h"

#include <xapian.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <stdexcept>
#include <thread>
#include <unordered_set>

#include "fulltext/Texts.h"
#include "userdict/UserDictionary.h"

namespace fs = std::filesystem;

namespace fulltext {
namespace {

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

// Record docid of a file of records of size bytes each.
bool ReadRecord(const fs::path& file, unsigned docid, unsigned char* out, std::size_t size) {
  std::ifstream in(file, std::ios::binary);
  return docid != 0 &&
         in.seekg(static_cast<std::streamoff>(docid - 1) * static_cast<std::streamoff>(size)) &&
         in.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(size));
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
  const auto lower = [](std::string& s) {
    for (char& c : s)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  };
  lower(form);
  lower(lemma);
  if (form.find(' ') == std::string::npos && lemma.find(' ') == std::string::npos)
    lexicon.AddForm(std::move(form), std::move(lemma));
}

}  // namespace

std::optional<TOurPlace> OurPlace(const fs::path& blocksFile, unsigned docid) {
  unsigned char b[6];
  if (!ReadRecord(blocksFile, docid, b, sizeof b)) return std::nullopt;
  TOurPlace place;
  place.entryId = static_cast<std::int64_t>(b[0] | b[1] << 8 | b[2] << 16 |
                                            static_cast<std::uint32_t>(b[3]) << 24);
  place.block = static_cast<unsigned>(b[4] | b[5] << 8);
  return place;
}

std::optional<TUserPlace> UserPlace(const fs::path& index, unsigned docid) {
  unsigned char b[5];
  if (!ReadRecord(index / kPlacesFile, docid, b, sizeof b)) return std::nullopt;
  TUserPlace place;
  place.key = b[0] | b[1] << 8 | b[2] << 16 | static_cast<std::uint32_t>(b[3]) << 24;
  place.article = b[4];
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

TOurIndexFigures WriteOurIndex(const std::vector<TEntryText>& entries, const TLexicon& lexicon,
                               const fs::path& folder, unsigned threads) {
  TOurIndexFigures figures;
  std::vector<TDocument> docs;
  {
    std::unordered_set<std::size_t> seen;
    for (const TEntryText& e : entries) {
      for (TBlock& b : EntryBlocks(e.markup)) {
        ++figures.blocks;
        if (!seen.insert(std::hash<std::string>{}(b.text)).second) continue;
        // The headword, as the text, is read back from the stores.
        docs.push_back({true, e.id, b.ordinal, 0, 0, {}, std::move(b.text)});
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
  for (const TDocument& d : docs) {
    for (int b = 0; b < 4; ++b) blocks += static_cast<char>((d.entryId >> (8 * b)) & 0xFF);
    const unsigned ordinal = std::min(d.block, 0xFFFFu);
    blocks += static_cast<char>(ordinal & 0xFF);
    blocks += static_cast<char>(ordinal >> 8);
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
      if (db.get_metadata("stamp") == stamp && !stamp.empty())
        state.complete = true;
      else
        state.stale = true;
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

TUserIndexReport IndexUserDictionary(
    const userdict::TUserDictionary& dictionary, const TLexicon& lexicon, const fs::path& folder,
    const std::atomic<bool>& cancel,
    const std::function<void(std::uint64_t, std::uint64_t)>& progress,
    const TUserIndexLimits& limits) {
  using TOutcome = TUserIndexReport::TOutcome;
  TUserIndexReport report;
  const fs::path building = folder / "building", index = folder / "index";
  const fs::path places = building / kPlacesFile;
  const std::string stamp = FileStamp(dictionary.File());
  const std::uint64_t total = dictionary.HeadwordCount();
  TLexicon own(lexicon);
  std::uint64_t next = 0;
  const auto failed = [&](const std::string& why) {
    RemoveAll(building);
    RemoveAll(folder / "compact");
    report.outcome = TOutcome::Failed;
    std::error_code error;
    report.message = why + (fs::exists(index, error) ? "；原有的全文索引仍然可用" : "");
    return report;
  };
  try {
    fs::create_directories(folder);
    std::unique_ptr<Xapian::WritableDatabase> db;
    try {
      db = std::make_unique<Xapian::WritableDatabase>(building.string(),
                                                      Xapian::DB_OPEN | Xapian::DB_NO_TERMLIST);
      // Taken up only when the places file holds every document committed.
      const std::uint64_t docs = Number(db->get_metadata("docs"));
      std::error_code error;
      const auto placesSize = fs::file_size(places, error);
      if (db->get_metadata("stamp") != stamp || db->get_doccount() != docs || error ||
          placesSize < docs * kPlaceBytes) {
        db.reset();
      } else {
        fs::resize_file(places, docs * kPlaceBytes);
        next = Number(db->get_metadata("next"));
        report.skipped = Number(db->get_metadata("skipped"));
      }
    } catch (const Xapian::DatabaseError&) {
      db.reset();  // none yet, or a damaged one: started again
    }
    if (!db) {
      RemoveAll(building);
      // No term lists: documents are never replaced one by one, the index is built anew.
      db = std::make_unique<Xapian::WritableDatabase>(
          building.string(), Xapian::DB_CREATE_OR_OVERWRITE | Xapian::DB_NO_TERMLIST);
      db->set_metadata("stamp", stamp);
      db->set_metadata("total", std::to_string(total));
    }
    std::unordered_set<std::size_t> seen;
    std::uint64_t sinceCommit = 0;
    bool stopped = false;
    std::string overBound, pending;
    const auto commit = [&] {
      db->set_metadata("next", std::to_string(next));
      db->set_metadata("skipped", std::to_string(report.skipped));
      db->set_metadata("docs", std::to_string(db->get_doccount()));
      db->commit();
      std::ofstream out(places, std::ios::binary | std::ios::app);
      out.write(pending.data(), static_cast<std::streamsize>(pending.size()));
      out.flush();
      if (!out) throw std::runtime_error("写入全文索引时出错（磁盘可能已满）");
      pending.clear();
      sinceCommit = 0;
      if (limits.maxBytes && FolderBytes(building) > limits.maxBytes)
        overBound = "全文索引超出了缓存的上限（" + std::to_string(limits.maxBytes >> 20) + " MB）";
      if (progress) progress(next, total);
    };
    dictionary.ForEachHeadword(next, [&](std::uint64_t number, const std::string& headword) {
      if (limits.between) limits.between();
      if (cancel.load(std::memory_order_relaxed)) {
        stopped = true;
        return false;
      }
      try {
        const std::vector<userdict::TArticle> articles = dictionary.Articles(headword);
        for (unsigned a = 0; a < articles.size(); ++a) {
          // An article reached by several keys (@@@LINK=) is one document.
          if (!seen.insert(std::hash<std::string>{}(articles[a].html)).second) continue;
          Xapian::Document doc;
          // Without places: they would make the index five times larger; the search checks a
          // phrase in the text of the articles that hold its words.
          if (!AddText(doc, own, PlainText(articles[a].html), false)) continue;
          if (a > 0xFF || number > 0xFFFFFFFFu) continue;
          db->add_document(doc);
          for (int b = 0; b < 4; ++b) pending += static_cast<char>((number >> (8 * b)) & 0xFF);
          pending += static_cast<char>(a);
          ++report.articles;
          // Before Xapian's own flush (at 10,000 documents), whose documents no "next" would
          // account for.
          if (++sinceCommit >= limits.commitEvery) commit();
        }
      } catch (const userdict::EUserDictionary&) {
        ++report.skipped;  // a damaged article: the rest are still worth having
      } catch (const std::bad_alloc&) {
        ++report.skipped;
      }
      next = number + 1;
      return overBound.empty();
    });
    commit();
    if (!overBound.empty()) return failed(overBound);
    if (stopped) {
      db->close();
      report.outcome = TOutcome::Cancelled;
      return report;
    }
    db->set_metadata("complete", "1");
    db->commit();
    db->close();
    db.reset();
    // Compacted, the index takes half the room; it takes the old one's place only once whole.
    const fs::path compact = folder / "compact", old = folder / "old";
    RemoveAll(compact);
    RemoveAll(old);
    Xapian::Database(building.string()).compact(compact.string(), Xapian::DBCOMPACT_MULTIPASS);
    fs::copy_file(places, compact / kPlacesFile);
    std::error_code error;
    if (fs::exists(index, error)) fs::rename(index, old);
    fs::rename(compact, index);
    RemoveAll(old);
    RemoveAll(building);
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
