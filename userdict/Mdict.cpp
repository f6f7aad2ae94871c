// MDict dictionaries: the .mdx and its .mdd parts. Opening reads the header, the key section
// and the record index once, and keeps what look-ups need as one flat table sorted by the
// matching form of each key (its index); with a cache folder, that table is written there and
// mapped on later openings, so they read little more than the header.

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <QString>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <random>
#include <set>
#include <system_error>

#include "userdict/MdictFormat.h"
#include "userdict/UserDictionary.h"

namespace userdict {

namespace {

using namespace mdict;
namespace fs = std::filesystem;

class TFile : public TSource {
 public:
  explicit TFile(const fs::path& path) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) throw EFormat(std::string("无法打开：") + std::strerror(errno));
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd_);
      throw EFormat("不是普通文件");
    }
    size_ = static_cast<std::uint64_t>(st.st_size);
    mtime_ = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  }
  ~TFile() override { ::close(fd_); }
  TFile(const TFile&) = delete;
  TFile& operator=(const TFile&) = delete;
  std::uint64_t Size() const override { return size_; }
  std::int64_t Mtime() const { return mtime_; }
  void ReadAt(std::uint64_t offset, std::size_t n, char* out) const override {
    if (offset > size_ || size_ - offset < n) throw EFormat("文件不完整或已损坏");
    while (n > 0) {
      const ssize_t got = ::pread(fd_, out, n, static_cast<off_t>(offset));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) throw EFormat("文件不完整或已损坏");
      out += got;
      n -= static_cast<std::size_t>(got);
      offset += static_cast<std::uint64_t>(got);
    }
  }

 private:
  int fd_ = -1;
  std::uint64_t size_ = 0;
  std::int64_t mtime_ = 0;
};

// A read-only mapping of a whole file of ours, or the same bytes held in memory.
class TBytes {
 public:
  TBytes() = default;
  explicit TBytes(std::string bytes) : owned_(std::move(bytes)), view_(owned_) {}
  static std::unique_ptr<TBytes> Map(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st {};
    void* p = MAP_FAILED;
    if (::fstat(fd, &st) == 0 && st.st_size > 0) {
      p = ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    }
    ::close(fd);
    if (p == MAP_FAILED) return nullptr;
    auto out = std::make_unique<TBytes>();
    out->map_ = p;
    out->view_ =
        std::string_view(static_cast<const char*>(p), static_cast<std::size_t>(st.st_size));
    return out;
  }
  ~TBytes() {
    if (map_) ::munmap(map_, view_.size());
  }
  TBytes(const TBytes&) = delete;
  TBytes& operator=(const TBytes&) = delete;
  std::string_view View() const { return view_; }

 private:
  std::string owned_;
  void* map_ = nullptr;
  std::string_view view_;
};

// The matching form of a headword: trimmed, case-folded unless the file is case sensitive,
// and with StripKey only its letters and digits (unless that leaves nothing).
std::string MatchForm(std::string_view utf8, bool caseSensitive, bool strip) {
  QString s = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())).trimmed();
  if (!caseSensitive) s = s.toCaseFolded();
  if (strip) {
    QString kept;
    for (const QChar c : s) {
      if (c.isLetterOrNumber() || c.isMark() || c.isSurrogate()) kept += c;
    }
    if (!kept.isEmpty()) s = kept;
  }
  return s.toStdString();
}

int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The matching form of a resource name: "\a\b.png", case-folded.
std::string ResourceForm(std::string_view name, bool decode) {
  std::string s;
  if (const std::size_t scheme = name.find("://"); scheme != std::string_view::npos && decode) {
    name.remove_prefix(scheme + 3);
  }
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (decode && name[i] == '%' && i + 2 < name.size() && Hex(name[i + 1]) >= 0 &&
        Hex(name[i + 2]) >= 0) {
      s += static_cast<char>(Hex(name[i + 1]) * 16 + Hex(name[i + 2]));
      i += 2;
    } else {
      s += name[i];
    }
  }
  std::replace(s.begin(), s.end(), '/', '\\');
  std::string_view rest(s);
  while (true) {
    if (rest.substr(0, 2) == ".\\")
      rest.remove_prefix(2);
    else if (rest.substr(0, 1) == "\\")
      rest.remove_prefix(1);
    else
      break;
  }
  return MatchForm("\\" + std::string(rest), false, false);
}

// The index: a fixed header, then entries sorted by matching form, record blocks, and the
// texts the entries point into. Numbers are little-endian.
constexpr char kMagic[8] = {'Q', 'H', 'M', 'D', 'X', 'I', '0', '1'};
constexpr std::size_t kHead = 64, kEntry = 32, kBlock = 32;

struct TEntry {
  std::uint64_t record = 0, size = 0;
  std::uint32_t key = 0, keyLen = 0, head = 0, headLen = 0;
};

void Put(std::string& out, std::uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>(v >> (8 * i) & 0xFF);
}

std::uint64_t Get(std::string_view in, std::size_t at, int bytes) {
  std::uint64_t v = 0;
  for (int i = bytes - 1; i >= 0; --i)
    v = v << 8 | static_cast<unsigned char>(in[at + static_cast<std::size_t>(i)]);
  return v;
}

// Of the index past its header: a cache changed by anything but us is rebuilt.
std::uint64_t Sum(std::string_view bytes) {
  uLong sum = adler32(0, nullptr, 0);
  while (!bytes.empty()) {
    const auto n = static_cast<uInt>(std::min<std::size_t>(bytes.size(), 1u << 30));
    sum = adler32(sum, reinterpret_cast<const Bytef*>(bytes.data()), n);
    bytes.remove_prefix(n);
  }
  return sum;
}

struct TBuilt {
  std::uint64_t size = 0;
  std::int64_t mtime = 0;
  std::uint64_t entries = 0, blocks = 0, pool = 0;
};

std::string BuildIndex(const TFile& file, const THeader& h) {
  const TKeySection keys = ReadKeySection(file, h);
  const std::vector<TRecordBlock> blocks = ReadRecordIndex(file, h, keys.end);
  const std::uint64_t total = blocks.empty() ? 0 : blocks.back().start + blocks.back().decompSize;
  const TText text(h.encoding);
  struct TKey {
    std::string form, head;
    std::uint64_t record;
  };
  std::vector<TKey> all;
  all.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(keys.entries, file.Size() / 4)));
  for (const TKeyBlock& block : keys.blocks) {
    ForEachKey(file, h, block, [&](std::uint64_t record, std::string_view bytes) {
      if (record >= total) throw EFormat("词典的索引前后不符，文件已损坏");
      std::string head = text.ToUtf8(bytes);
      std::string form =
          h.mdd ? ResourceForm(head, false) : MatchForm(head, h.caseSensitive, h.stripKey);
      all.push_back({std::move(form), std::move(head), record});
    });
  }
  // A record runs to the next record's start.
  std::vector<std::uint64_t> starts;
  starts.reserve(all.size() + 1);
  for (const TKey& k : all) starts.push_back(k.record);
  starts.push_back(total);
  std::sort(starts.begin(), starts.end());
  std::stable_sort(all.begin(), all.end(),
                   [](const TKey& a, const TKey& b) { return a.form < b.form; });
  std::string entries, pool;
  for (const TKey& k : all) {
    const std::uint64_t next = *std::upper_bound(starts.begin(), starts.end(), k.record);
    if (pool.size() + k.form.size() + k.head.size() > 0xFFFFFFFFu)
      throw EFormat("词典的索引前后不符，文件已损坏");
    Put(entries, k.record, 8);
    Put(entries, next - k.record, 8);
    Put(entries, pool.size(), 4);
    Put(entries, k.form.size(), 4);
    pool += k.form;
    Put(entries, pool.size(), 4);
    Put(entries, k.head.size(), 4);
    pool += k.head;
  }
  std::string out(kMagic, sizeof kMagic);
  Put(out, file.Size(), 8);
  Put(out, static_cast<std::uint64_t>(file.Mtime()), 8);
  Put(out, all.size(), 8);
  Put(out, blocks.size(), 8);
  Put(out, pool.size(), 8);
  out.resize(kHead, '\0');
  out += entries;
  for (const TRecordBlock& b : blocks) {
    Put(out, b.offset, 8);
    Put(out, b.compSize, 8);
    Put(out, b.start, 8);
    Put(out, b.decompSize, 8);
  }
  out += pool;
  const std::string_view body = std::string_view(out).substr(kHead);
  const std::string sum = [&] {
    std::string s;
    Put(s, Sum(body), 8);
    return s;
  }();
  out.replace(48, 8, sum);
  return out;
}

// The header's numbers when bytes is a whole index of this file, else nullopt.
std::optional<TBuilt> Check(std::string_view bytes, const TFile& file) {
  if (bytes.size() < kHead || bytes.substr(0, 8) != std::string_view(kMagic, 8)) return {};
  TBuilt b;
  b.size = Get(bytes, 8, 8);
  b.mtime = static_cast<std::int64_t>(Get(bytes, 16, 8));
  b.entries = Get(bytes, 24, 8);
  b.blocks = Get(bytes, 32, 8);
  b.pool = Get(bytes, 40, 8);
  if (b.size != file.Size() || b.mtime != file.Mtime()) return {};
  const std::uint64_t room = bytes.size() - kHead;
  if (b.entries > room / kEntry || b.blocks > room / kBlock || b.pool > room ||
      b.entries * kEntry + b.blocks * kBlock + b.pool != room ||
      Get(bytes, 48, 8) != Sum(bytes.substr(kHead)))
    return {};
  for (std::uint64_t i = 0; i < b.entries; ++i) {
    const std::size_t at = kHead + i * kEntry;
    const std::uint64_t key = Get(bytes, at + 16, 4), keyLen = Get(bytes, at + 20, 4);
    const std::uint64_t head = Get(bytes, at + 24, 4), headLen = Get(bytes, at + 28, 4);
    if (key + keyLen > b.pool || head + headLen > b.pool) return {};
  }
  return b;
}

std::uint64_t Fnv(std::string_view s) {
  std::uint64_t h = 1469598103934665603ull;
  for (char c : s) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  return h;
}

// Written beside its final name, then renamed over it, so a reader never sees half of it.
void WriteCache(const fs::path& path, std::string_view bytes) {
  std::random_device random;
  const fs::path temp =
      path.string() + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(random());
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    if (!out) {
      std::error_code ignored;
      fs::remove(temp, ignored);
      return;
    }
  }
  std::error_code error;
  fs::rename(temp, path, error);
  if (error) fs::remove(temp, error);
}

// One .mdx or .mdd with its index.
class TMdictFile {
 public:
  TMdictFile(const fs::path& path, const TOpenOptions& options) : path_(path), file_(path) {
    header_ = ReadHeader(file_);
    fs::path cache;
    if (!options.cacheFolder.empty()) {
      std::error_code error;
      const fs::path absolute = fs::absolute(path, error);
      char name[40];
      std::snprintf(name, sizeof name, "%016llx.mdict-index",
                    static_cast<unsigned long long>(Fnv((error ? path : absolute).string())));
      cache = options.cacheFolder / name;
      if (auto mapped = TBytes::Map(cache)) {
        if (auto built = Check(mapped->View(), file_)) {
          bytes_ = std::move(mapped);
          built_ = *built;
        }
      }
    }
    if (!bytes_) {
      std::string index = BuildIndex(file_, header_);
      const auto built = Check(index, file_);
      if (!built) throw EFormat("词典的索引前后不符，文件已损坏");
      built_ = *built;
      if (!cache.empty()) {
        std::error_code ignored;
        fs::create_directories(options.cacheFolder, ignored);
        WriteCache(cache, index);
      }
      bytes_ = std::make_unique<TBytes>(std::move(index));
    }
    const std::string_view v = bytes_->View();
    const std::size_t at = kHead + built_.entries * kEntry;
    blocks_.reserve(built_.blocks);
    for (std::uint64_t i = 0; i < built_.blocks; ++i) {
      const std::size_t b = at + i * kBlock;
      blocks_.push_back({Get(v, b, 8), Get(v, b + 8, 8), Get(v, b + 16, 8), Get(v, b + 24, 8)});
    }
    pool_ = v.substr(at + built_.blocks * kBlock);
  }

  const THeader& Header() const { return header_; }
  const fs::path& Path() const { return path_; }
  std::uint64_t Count() const { return built_.entries; }

  TEntry Entry(std::uint64_t i) const {
    const std::string_view v = bytes_->View();
    const std::size_t at = kHead + i * kEntry;
    return {Get(v, at, 8),
            Get(v, at + 8, 8),
            static_cast<std::uint32_t>(Get(v, at + 16, 4)),
            static_cast<std::uint32_t>(Get(v, at + 20, 4)),
            static_cast<std::uint32_t>(Get(v, at + 24, 4)),
            static_cast<std::uint32_t>(Get(v, at + 28, 4))};
  }
  std::string_view Form(const TEntry& e) const { return pool_.substr(e.key, e.keyLen); }
  std::string_view Headword(const TEntry& e) const { return pool_.substr(e.head, e.headLen); }

  // The entries whose matching form is form, in the file's order.
  std::vector<TEntry> Find(std::string_view form) const {
    std::uint64_t lo = 0, hi = built_.entries;
    while (lo < hi) {
      const std::uint64_t mid = lo + (hi - lo) / 2;
      if (Form(Entry(mid)) < form)
        lo = mid + 1;
      else
        hi = mid;
    }
    std::vector<TEntry> out;
    for (; lo < built_.entries; ++lo) {
      const TEntry e = Entry(lo);
      if (Form(e) != form) break;
      out.push_back(e);
    }
    return out;
  }

  std::string Record(const TEntry& e) const {
    return ReadRecords(file_, blocks_, e.record, e.size, last_);
  }

  // The entries whose matching form begins with form, in the index's order, for as long as
  // take says yes.
  template <typename F>
  void ForEachStarting(std::string_view form, F&& take) const {
    std::uint64_t lo = 0, hi = built_.entries;
    while (lo < hi) {
      const std::uint64_t mid = lo + (hi - lo) / 2;
      if (Form(Entry(mid)) < form)
        lo = mid + 1;
      else
        hi = mid;
    }
    for (; lo < built_.entries; ++lo) {
      const TEntry e = Entry(lo);
      if (Form(e).substr(0, form.size()) != form || !take(e)) break;
    }
  }

 private:
  fs::path path_;
  TFile file_;
  THeader header_;
  std::unique_ptr<TBytes> bytes_;
  TBuilt built_;
  std::vector<TRecordBlock> blocks_;
  std::string_view pool_;
  mutable TOpenedBlock last_;
};

std::string Lower(const fs::path& p) {
  return QString::fromStdString(p.string()).toLower().toStdString();
}

// name.mdd, name.1.mdd, name.2.mdd ... beside the .mdx, whatever the case of their names.
std::vector<fs::path> MddParts(const fs::path& mdx) {
  const std::string stem = Lower(mdx.stem());
  std::map<long, fs::path> parts;
  std::error_code error;
  for (const auto& item :
       fs::directory_iterator(mdx.parent_path().empty() ? "." : mdx.parent_path(), error)) {
    const std::string name = Lower(item.path().filename());
    if (name.size() < stem.size() + 4 || name.compare(0, stem.size(), stem) != 0 ||
        name.compare(name.size() - 4, 4, ".mdd") != 0)
      continue;
    const std::string middle = name.substr(stem.size(), name.size() - stem.size() - 4);
    if (middle.empty()) {
      parts[0] = item.path();
    } else if (middle.size() > 1 && middle.size() < 6 && middle[0] == '.' &&
               std::all_of(middle.begin() + 1, middle.end(),
                           [](char c) { return c >= '0' && c <= '9'; })) {
      parts[std::stol(middle.substr(1))] = item.path();
    }
  }
  std::vector<fs::path> out;
  for (auto& [n, p] : parts) out.push_back(p);
  return out;
}

class TMdict : public TUserDictionary {
 public:
  TMdict(const fs::path& mdx, const TOpenOptions& options) : mdx_(Opened(mdx, options)) {
    if (mdx_->Header().mdd) throw EUserDictionary(FileError(mdx, "这是 .mdd 资源文件，不是词典"));
    text_ = std::make_unique<TText>(mdx_->Header().encoding);
    for (const fs::path& part : MddParts(mdx)) mdd_.push_back(Opened(part, options));
  }

  TFormat Format() const override { return TFormat::MDict; }
  fs::path File() const override { return mdx_->Path(); }
  std::string Title() const override {
    const std::string& title = mdx_->Header().title;
    if (!title.empty() && title != "Title (No HTML code allowed)") return title;
    return mdx_->Path().stem().string();
  }
  std::uint64_t HeadwordCount() const override { return mdx_->Count(); }

  std::vector<TArticle> Articles(std::string_view word) const override {
    return Guard(mdx_->Path(), [&] {
      const THeader& h = mdx_->Header();
      std::vector<TArticle> out;
      std::set<std::uint64_t> seen;
      // Many records under one key could each be a large block: one look-up reads a bounded
      // amount, not only each record.
      constexpr std::size_t kMaxArticles = 256;
      std::uint64_t bytes = 0;
      for (const TEntry& e : mdx_->Find(MatchForm(word, h.caseSensitive, h.stripKey))) {
        if (out.size() >= kMaxArticles || bytes > kMaxBlock) break;
        const auto html = Resolve(e, seen, 0);
        if (!html) continue;
        bytes += html->size();
        out.push_back({std::string(mdx_->Headword(e)), *html});
      }
      return out;
    });
  }

  std::vector<std::string> HeadwordsStarting(std::string_view prefix,
                                             std::size_t limit) const override {
    return Guard(mdx_->Path(), [&] {
      std::vector<std::string> out;
      if (prefix.empty() || limit == 0) return out;
      const THeader& h = mdx_->Header();
      mdx_->ForEachStarting(MatchForm(prefix, h.caseSensitive, h.stripKey), [&](const TEntry& e) {
        const std::string_view head = mdx_->Headword(e);
        if (std::find(out.begin(), out.end(), head) == out.end()) out.emplace_back(head);
        return out.size() < limit;
      });
      return out;
    });
  }

  std::optional<std::string> Resource(std::string_view name) const override {
    std::vector<std::string> forms{ResourceForm(name, true)};
    // A name handed in already decoded may hold a "%" of its own ("100%.mp3").
    if (name.find('%') != std::string_view::npos) {
      std::string_view rest = name;
      if (const std::size_t scheme = rest.find("://"); scheme != std::string_view::npos)
        rest.remove_prefix(scheme + 3);
      forms.push_back(ResourceForm(rest, false));
    }
    for (const std::string& form : forms) {
      for (const auto& part : mdd_) {
        auto found = Guard(part->Path(), [&]() -> std::optional<std::string> {
          const auto entries = part->Find(form);
          if (entries.empty()) return std::nullopt;
          return part->Record(entries.front());
        });
        if (found) return found;
      }
    }
    return std::nullopt;
  }

 private:
  static std::unique_ptr<TMdictFile> Opened(const fs::path& path, const TOpenOptions& options) {
    return Guard(path, [&] { return std::make_unique<TMdictFile>(path, options); });
  }

  template <typename F>
  static auto Guard(const fs::path& path, F&& f) -> decltype(f()) {
    try {
      return f();
    } catch (const EFormat& e) {
      throw EUserDictionary(FileError(path, e.what()));
    } catch (const std::bad_alloc&) {
      throw EUserDictionary(FileError(path, "内存不足"));
    }
  }

  // The article of an entry, its @@@LINK= redirects followed a few steps at most; nullopt for
  // a record already given (seen) or a link that leads nowhere.
  std::optional<std::string> Resolve(const TEntry& e, std::set<std::uint64_t>& seen,
                                     int depth) const {
    if (!seen.insert(e.record).second) return std::nullopt;
    std::string text = text_->ToUtf8(mdx_->Record(e));
    while (!text.empty() && (text.back() == '\0' || text.back() == '\r' || text.back() == '\n' ||
                             text.back() == ' '))
      text.pop_back();
    static constexpr std::string_view kLink = "@@@LINK=";
    if (text.compare(0, kLink.size(), kLink) == 0) {
      if (depth >= 8) return std::nullopt;
      std::string target = text.substr(kLink.size());
      target = target.substr(0, target.find_first_of("\r\n"));
      const THeader& h = mdx_->Header();
      for (const TEntry& next : mdx_->Find(MatchForm(target, h.caseSensitive, h.stripKey))) {
        if (auto html = Resolve(next, seen, depth + 1)) return html;
      }
      return std::nullopt;
    }
    return ApplyStyles(text, mdx_->Header().styles);
  }

  std::unique_ptr<TMdictFile> mdx_;
  std::vector<std::unique_ptr<TMdictFile>> mdd_;
  std::unique_ptr<TText> text_;
};

}  // namespace

std::unique_ptr<TUserDictionary> OpenMdict(const std::filesystem::path& mdx,
                                           const TOpenOptions& options) {
  return std::make_unique<TMdict>(mdx, options);
}

}  // namespace userdict
