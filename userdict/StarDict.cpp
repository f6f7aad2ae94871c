/*
 * Reads a StarDict dictionary. Opening it reads the .ifo, the whole index (.idx or gzipped
 * .idx.gz) and any .syn synonyms into memory, checks them against the .ifo, and checks every
 * entry's offset and size against the data file (.dict, or dictzip .dict.dz). A look-up searches
 * the in-memory lists case-insensitively and joins a word's own entries with its synonyms'
 * targets. It then reads their bytes under reading_ and turns their fields into HTML. Resources
 * come from a res folder beside the .ifo, found one part at a time with a case-insensitive
 * fallback, and a resource whose real path leaves that folder is refused.
 */
#include <zlib.h>

#include <algorithm>
#include <fstream>
#include <mutex>

#include "userdict/ByteSource.h"
#include "userdict/Dictzip.h"
#include "userdict/ReadBudget.h"
#include "userdict/StarDictFormat.h"
#include "userdict/UserDictionary.h"

namespace userdict {

namespace {

using namespace stardict;

// Limits that keep a hostile file from asking for unbounded memory.
constexpr std::uint64_t kMaxIfo = 1 << 20;
// kMaxIndex bounds the index read whole or inflated. kMaxArticle bounds each article and also all
// articles of one look-up together. kMaxArticlesPerWord bounds how many articles one look-up
// returns, and kMaxResource bounds each file read from res/.
constexpr std::uint64_t kMaxIndex = std::uint64_t{1} << 31;
constexpr std::uint64_t kMaxArticle = 64 << 20;
constexpr std::size_t kMaxArticlesPerWord = 256;
constexpr std::uint64_t kMaxResource = 64 << 20;

[[noreturn]] void Fail(const std::filesystem::path& file, std::string_view why) {
  throw EUserDictionary(FileError(file, why));
}

bool IsFile(const std::filesystem::path& p) {
  std::error_code ec;
  return std::filesystem::is_regular_file(p, ec);
}

// The size is taken before the file is opened, so a file larger than limit fails without being
// read. A file that cannot be opened, or that gives fewer bytes than its size, fails the read.
std::string ReadWhole(const std::filesystem::path& file, std::uint64_t limit) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(file, ec);
  if (ec) Fail(file, "无法打开文件");
  if (size > limit) Fail(file, "文件太大");
  std::ifstream in(file, std::ios::binary);
  std::string bytes(static_cast<std::size_t>(size), '\0');
  if (!in.read(bytes.data(), static_cast<std::streamsize>(size))) Fail(file, "读取失败");
  return bytes;
}

// A gzip file's content, refused as soon as it grows past limit: inflated into a buffer that
// grows with what arrives (never past limit), so a small file that inflates to gigabytes costs
// no more than limit. Deflate gives at most about 1032 bytes per byte, which bounds the
// buffer's start.
std::string Gunzip(const std::filesystem::path& file, std::uint64_t limit) {
  const TFileSource source(file);
  // Deflate output cannot exceed about 1032 times its input, so limit is lowered to 1040 times the
  // .gz size plus 4096. A 1 MB .gz can therefore never claim more than about 1.04 GB.
  if (limit > source.Size() * 1040 + 4096) limit = source.Size() * 1040 + 4096;
  z_stream z{};
  // 16 + MAX_WBITS makes zlib expect a gzip header and trailer rather than a bare zlib stream.
  if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) Fail(file, "无法解压");
  // The buffer starts at 1 MiB, or at limit when that is smaller, and grows only as the output
  // fills it.
  std::string out(static_cast<std::size_t>(std::min<std::uint64_t>(limit, 1 << 20)), '\0');
  std::size_t used = 0;
  char input[1 << 16];
  std::uint64_t read = 0;
  int rc = Z_OK;
  while (rc != Z_STREAM_END) {
    if (z.avail_in == 0) {
      const auto n =
          static_cast<std::size_t>(std::min<std::uint64_t>(sizeof input, source.Size() - read));
      // Once the file is used up the loop ends, and rc, which is not Z_STREAM_END, marks the
      // stream as truncated.
      if (n == 0) break;
      source.ReadAt(read, n, input);
      read += n;
      z.next_in = reinterpret_cast<Bytef*>(input);
      z.avail_in = static_cast<uInt>(n);
    }
    if (used == out.size()) {
      // One byte past limit shows a stream that would go on.
      if (used > limit) {
        inflateEnd(&z);
        Fail(file, "解压后的索引比 .ifo 所说的大");
      }
      // Growth doubles but stops at limit + 1 bytes. With limit 100, the buffer starts at 100
      // bytes and grows only to 101, and filling that one extra byte is what shows the stream is
      // too long.
      out.resize(static_cast<std::size_t>(
          std::min<std::uint64_t>(limit + 1, std::max<std::uint64_t>(used * 2, 4096))));
    }
    z.next_out = reinterpret_cast<Bytef*>(out.data() + used);
    // avail_out is a uInt, so a single inflate call is given at most 1 GiB of room.
    z.avail_out = static_cast<uInt>(std::min<std::size_t>(out.size() - used, 1u << 30));
    const uInt room = z.avail_out;
    rc = inflate(&z, Z_NO_FLUSH);
    used += room - z.avail_out;
    // Any other result ends the loop. The checks below report it as damaged data, unless the
    // output had already gone past limit.
    if (rc != Z_OK && rc != Z_STREAM_END) break;
  }
  inflateEnd(&z);
  if (used > limit) Fail(file, "解压后的索引比 .ifo 所说的大");
  if (rc != Z_STREAM_END) Fail(file, "gzip 数据损坏或不完整");
  out.resize(used);
  out.shrink_to_fit();  // kept for as long as the dictionary is open
  return out;
}

// Only the last extension is replaced, so "a.ifo" gives "a.idx". Callers append ".gz" or ".dz"
// themselves for the compressed forms.
std::filesystem::path WithSuffix(const std::filesystem::path& ifo, const char* suffix) {
  std::filesystem::path p = ifo;
  p.replace_extension(suffix);
  return p;
}

int FromHex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A '%' followed by two hex digits becomes that byte, so "a%20b" gives "a b". A '%' without two
// hex digits after it is copied as it is.
std::string PercentDecoded(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() + 0 && FromHex(s[i + 1]) >= 0 && FromHex(s[i + 2]) >= 0) {
      out += static_cast<char>(FromHex(s[i + 1]) * 16 + FromHex(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// The parts of a resource name inside res/, or none for a name that would leave it.
std::optional<std::vector<std::string>> NameParts(std::string_view name) {
  std::vector<std::string> parts;
  std::string part;
  // flush ends a part. "." and empty parts (from "//" or a leading slash) vanish, and ".." refuses
  // the whole name, so "a/../b" never becomes "b".
  const auto flush = [&]() -> bool {
    if (part == "..") return false;
    if (!part.empty() && part != ".") parts.push_back(part);
    part.clear();
    return true;
  };
  for (const char c : name) {
    if (c == '\0') return std::nullopt;
    // Both slash kinds separate parts, so "img\a.png" and "img/a.png" name the same file.
    if (c == '/' || c == '\\') {
      if (!flush()) return std::nullopt;
    } else {
      part += c;
    }
  }
  // A name made only of slashes and dots has no parts and names no file.
  if (!flush() || parts.empty()) return std::nullopt;
  return parts;
}

// An open StarDict dictionary. The word lists live in memory for its lifetime, article data is
// read through source_ (through dictzip_ as well when compressed), and every article read happens
// under reading_.
class TStarDict final : public TUserDictionary {
 public:
  // Every check on the index and synonyms runs here, so no entry's place can lie outside the data
  // once the dictionary is constructed. Each failure throws EUserDictionary naming the file at
  // fault.
  explicit TStarDict(const std::filesystem::path& ifo) : ifo_(ifo) {
    info_ = ParseIfo(ReadWhole(ifo, kMaxIfo), ifo);
    if (info_.bookname.empty()) info_.bookname = ifo.stem().string();

    // The index: read whole, it is what look-ups need.
    idxFile_ = WithSuffix(ifo, ".idx");
    std::string idx;
    // What the .ifo says bounds what is read or inflated: its idxfilesize, else as much as
    // wordcount words may take.
    const std::size_t tail = info_.offsetBits == 64 ? 12 : 8;
    // With no idxfilesize, wordcount 1000 and 32-bit offsets allow 1000 times the longest possible
    // entry. Either way the bound never exceeds kMaxIndex.
    const std::uint64_t limit = std::min(
        info_.idxfilesize ? info_.idxfilesize : MaxListBytes(info_.wordcount, tail), kMaxIndex);
    if (IsFile(idxFile_)) {
      idx = ReadWhole(idxFile_, limit);
    } else {
      idxFile_ += ".gz";
      if (!IsFile(idxFile_)) Fail(ifo, "找不到索引文件（.idx 或 .idx.gz）");
      idx = Gunzip(idxFile_, limit);
    }
    // The check applies to the inflated bytes too, so a .idx.gz must inflate to exactly
    // idxfilesize.
    if (info_.idxfilesize && idx.size() != info_.idxfilesize)
      Fail(idxFile_, "索引的长度与 .ifo 的 idxfilesize 不符");
    words_ = TWordList(std::move(idx), tail, info_.wordcount, idxFile_);
    // TWordList refuses more entries than wordcount but not fewer, and it takes a zero count as
    // having no bound. This check catches both cases.
    if (words_.Count() != info_.wordcount) Fail(idxFile_, "词条数与 .ifo 的 wordcount 不符");

    const auto syn = WithSuffix(ifo, ".syn");
    if (IsFile(syn)) {
      // Without synwordcount, the .syn is bounded only by kMaxIndex and its count is whatever it
      // holds. Each synonym's tail is a 4-byte big-endian index into words_.
      const std::uint64_t synLimit =
          info_.synwordcount ? std::min(MaxListBytes(info_.synwordcount, 4), kMaxIndex) : kMaxIndex;
      synonyms_ = TWordList(ReadWhole(syn, synLimit), 4, info_.synwordcount, syn);
      if (info_.synwordcount && synonyms_.Count() != info_.synwordcount)
        Fail(syn, "同义词数与 .ifo 的 synwordcount 不符");
      // Checking every target once here lets Read use it as an index into words_ without checking
      // it again.
      for (std::size_t i = 0; i < synonyms_.Count(); ++i)
        if (Be32(synonyms_.Tail(i)) >= words_.Count()) Fail(syn, "同义词指向不存在的词条");
    }

    dictFile_ = WithSuffix(ifo, ".dict");
    if (IsFile(dictFile_)) {
      source_ = std::make_unique<TFileSource>(dictFile_);
      dictSize_ = source_->Size();
    } else {
      dictFile_ += ".dz";
      if (!IsFile(dictFile_)) Fail(ifo, "找不到词典数据文件（.dict 或 .dict.dz）");
      source_ = std::make_unique<TFileSource>(dictFile_);
      // dictzip_ is built on *source_ and declared after it, so it is destroyed first.
      dictzip_ = std::make_unique<TDictzip>(*source_);
      // The index's offsets count in the uncompressed data, so dictSize_ is the dictzip's inflated
      // size rather than the file's size.
      dictSize_ = dictzip_->Size();
    }
    // Each entry is checked once here, so Read never reads past the data. Testing size > dictSize_
    // - offset avoids the overflow that offset + size could produce.
    for (std::size_t i = 0; i < words_.Count(); ++i) {
      const auto [offset, size] = Place(i);
      if (size > kMaxArticle) Fail(idxFile_, "词条的数据太长");
      if (offset > dictSize_ || size > dictSize_ - offset)
        Fail(dictFile_, "文件不完整：比索引 " + idxFile_.filename().string() + " 所说的短");
    }
    resFolder_ = ifo.parent_path() / "res";
  }

  TFormat Format() const override { return TFormat::StarDict; }
  std::filesystem::path File() const override { return ifo_; }
  std::string Title() const override { return info_.bookname; }
  std::uint64_t HeadwordCount() const override { return info_.wordcount; }

  // This blocks until reading_ is free and then reads with no budget.
  std::vector<TArticle> Articles(std::string_view word) const override {
    const std::lock_guard lock(reading_);
    return Read(word, nullptr);
  }

  std::optional<std::vector<TArticle>> ArticlesWithin(std::string_view word,
                                                      std::uint64_t budget) const override {
    // has consults only the in-memory lists. So when another thread holds reading_, a word in
    // neither list answers empty at once rather than "later".
    return ReadWithin(
        reading_, budget, [&](std::uint64_t* left) { return Read(word, left); },
        [&] { return !words_.Find(word).empty() || !synonyms_.Find(word).empty(); });
  }

  std::vector<std::string> HeadwordsStarting(std::string_view prefix,
                                             std::size_t limit) const override {
    if (prefix.empty() || limit == 0) return {};
    // The headwords and the synonyms, which look up as well, merged in look-up order.
    std::vector<std::string_view> words;
    // Each list gives at most limit words, so the merge may hold up to twice limit before it is
    // cut.
    for (const auto i : words_.FindStarting(prefix, limit)) words.push_back(words_.Word(i));
    for (const auto i : synonyms_.FindStarting(prefix, limit)) {
      const std::string_view s = synonyms_.Word(i);
      // A synonym spelled exactly like a headword already listed is added only once.
      if (std::find(words.begin(), words.end(), s) == words.end()) words.push_back(s);
    }
    // stable_sort keeps the headwords ahead of synonyms that fold alike, and it keeps each list's
    // own order.
    std::stable_sort(words.begin(), words.end(),
                     [](std::string_view a, std::string_view b) { return FoldCompare(a, b) < 0; });
    if (words.size() > limit) words.resize(limit);
    return {words.begin(), words.end()};
  }

  void ForEachHeadword(
      std::uint64_t from,
      const std::function<bool(std::uint64_t, const std::string&)>& take) const override {
    // The synonyms lead to these same articles.
    for (std::uint64_t i = from; i < words_.Count(); ++i) {
      const std::string_view word = words_.Word(static_cast<std::size_t>(i));
      // A word equal to the one before it is skipped, so a run of adjacent entries written alike
      // is offered once, under the first one's index. take returning false stops the walk.
      if (i > from && word == words_.Word(static_cast<std::size_t>(i - 1))) continue;
      if (!take(i, std::string(word))) return;
    }
  }

  std::optional<std::string> Resource(std::string_view name) const override {
    std::error_code ec;
    // Without a res folder there are no resources, whatever the name.
    if (!std::filesystem::is_directory(resFolder_, ec)) return std::nullopt;
    // The name as written is tried first, then its percent-decoded form, so "a%20b.png" also tries
    // "a b.png".
    for (const std::string& candidate : {std::string(name), PercentDecoded(name)}) {
      const auto parts = NameParts(candidate);
      if (!parts) continue;
      if (const auto file = Find(*parts)) {
        // A link inside res/ must not lead out of it.
        const auto root = std::filesystem::canonical(resFolder_, ec);
        const auto real = std::filesystem::canonical(*file, ec);
        if (ec) continue;
        const auto rel = real.lexically_relative(root);
        // A real path outside root gives a relative path that starts with "..", or an empty one.
        // Either way the candidate is skipped.
        if (rel.empty() || *rel.begin() == "..") continue;
        return ReadWhole(real, kMaxResource);
      }
    }
    return std::nullopt;
  }

 private:
  // Under reading_ (the dictzip's chunks).
  std::vector<TArticle> Read(std::string_view word, std::uint64_t* budget) const {
    // Find matches without regard to ASCII case. stable_partition then puts exact spellings first,
    // keeping index order within each group.
    std::vector<std::uint32_t> entries = words_.Find(word);
    // The word as written first, then its other cases, then what its synonyms point to.
    std::stable_partition(entries.begin(), entries.end(),
                          [&](std::uint32_t i) { return words_.Word(i) == word; });
    // A synonym's target that is already among the entries is not added twice.
    for (const auto s : synonyms_.Find(word)) {
      const std::uint32_t target = Be32(synonyms_.Tail(s));
      if (std::find(entries.begin(), entries.end(), target) == entries.end())
        entries.push_back(target);
    }
    std::vector<TArticle> articles;
    // Many entries of one word may all name the same large stretch of data: what one look-up
    // reads is bounded, not only each article.
    std::uint64_t read = 0;
    for (const auto i : entries) {
      const auto [offset, size] = Place(i);
      // The total stops at kMaxArticle. A 40 MiB entry followed by a 30 MiB one returns only the
      // first, and reaching kMaxArticlesPerWord articles also ends the look-up.
      if (articles.size() >= kMaxArticlesPerWord || read + size > kMaxArticle) break;
      read += size;
      // Plain data spends its size from budget before it is read, while the dictzip path receives
      // budget in its Read call. Going over budget throws TOverBudget out of the look-up.
      if (!dictzip_) Spend(budget, size);
      const std::string data =
          dictzip_ ? dictzip_->Read(offset, size, budget) : ReadPlain(offset, size);
      // The article is named by the entry's own spelling, which may differ in case from word.
      articles.push_back(
          {std::string(words_.Word(i)), FieldsToHtml(data, info_.sametypesequence, dictFile_)});
    }
    return articles;
  }

  // The tail holds big-endian (offset, size): 8 + 4 bytes with 64-bit offsets, else 4 + 4.
  std::pair<std::uint64_t, std::uint64_t> Place(std::size_t i) const {
    const unsigned char* tail = words_.Tail(i);
    if (info_.offsetBits == 64) return {Be64(tail), Be32(tail + 8)};
    return {Be32(tail), Be32(tail + 4)};
  }

  std::string ReadPlain(std::uint64_t offset, std::uint64_t size) const {
    std::string data(static_cast<std::size_t>(size), '\0');
    // The constructor already checked this range against dictSize_.
    source_->ReadAt(offset, data.size(), data.data());
    return data;
  }

  // The file of a name's parts under res/: as written, else the one name that differs only
  // in the case of its letters.
  std::optional<std::filesystem::path> Find(const std::vector<std::string>& parts) const {
    std::filesystem::path at = resFolder_;
    std::error_code ec;
    for (const auto& part : parts) {
      // The exact name is tried first, and a folder is accepted for any part; the final
      // is_regular_file check refuses a folder at the end.
      if (std::filesystem::exists(at / part, ec)) {
        at /= part;
        continue;
      }
      std::optional<std::filesystem::path> match;
      // Otherwise the folder is scanned for an entry of the same length that is equal with ASCII
      // case folded. The first such entry the iterator gives is taken, and a scan error ends the
      // search with no match.
      for (std::filesystem::directory_iterator it(at, ec), end; !ec && it != end;
           it.increment(ec)) {
        const std::string n = it->path().filename().string();
        if (n.size() == part.size() && FoldCompare(n, part) == 0) {
          match = it->path();
          break;
        }
      }
      if (!match) return std::nullopt;
      at = *match;
    }
    if (!std::filesystem::is_regular_file(at, ec)) return std::nullopt;
    return at;
  }

  std::filesystem::path ifo_;
  std::filesystem::path idxFile_;
  std::filesystem::path dictFile_;
  std::filesystem::path resFolder_;
  TIfo info_;
  TWordList words_;
  TWordList synonyms_;
  std::unique_ptr<TFileSource> source_;
  std::unique_ptr<TDictzip> dictzip_;
  std::uint64_t dictSize_ = 0;
  // mutable so that const look-ups can lock it. It serialises the data reads, including the
  // dictzip's chunks.
  mutable std::mutex reading_;
};

}  // namespace

// This reader takes nothing from the options.
std::unique_ptr<TUserDictionary> OpenStarDict(const std::filesystem::path& ifo,
                                              const TOpenOptions&) {
  return std::make_unique<TStarDict>(ifo);
}

}  // namespace userdict
