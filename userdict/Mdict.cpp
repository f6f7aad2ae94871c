// MDict dictionaries: the .mdx and its .mdd parts. Opening reads the header, the key section
// and the record index once, and keeps what look-ups need sorted by the matching form of each
// key, in groups a look-up opens one at a time (its index); with a cache folder, the index is
// written there and mapped on later openings, so they read little more than the header.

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
#include <mutex>
#include <random>
#include <set>
#include <system_error>

#include "userdict/ByteSource.h"
#include "userdict/Bytes.h"
#include "userdict/MdictFormat.h"
#include "userdict/ReadBudget.h"
#include "userdict/UserDictionary.h"

namespace userdict {

namespace {

using namespace mdict;
namespace fs = std::filesystem;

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
  // ASCII, as most keys are, without a trip through QString: the same result.
  if (std::all_of(utf8.begin(), utf8.end(), [](char c) { return (c & 0x80) == 0; })) {
    const auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (!utf8.empty() && space(utf8.front())) utf8.remove_prefix(1);
    while (!utf8.empty() && space(utf8.back())) utf8.remove_suffix(1);
    std::string out;
    out.reserve(utf8.size());
    for (char c : utf8) {
      if (!caseSensitive && c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
      if (!strip || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        out += c;
    }
    if (strip && out.empty()) return MatchForm(utf8, caseSensitive, false);
    return out;
  }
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

// The index of one file, kept in memory and cached: every key's matching form, headword and
// record, sorted by matching form (the file's order among equal forms) and cut into groups
// of kGroup keys. A group is front-coded and deflated: the index of 2,000,000 short keys takes
// a few MB rather than the hundreds of MB that a string per key would, and a look-up opens one
// group or two. Layout: a fixed header, the record blocks, the groups' directory, the groups'
// first forms, the groups. Numbers are little-endian.
constexpr char kMagic[8] = {'Q', 'H', 'M', 'D', 'X', 'I', '0', '2'};
constexpr std::size_t kHead = 64, kBlock = 32, kDirectory = 24;
constexpr std::size_t kGroup = 128;
// Keys one look-up takes of one form: a file that writes a million under one word is read
// no further.
constexpr std::size_t kMaxFound = 1024;
// A group opened; a file whose keys would make one larger is refused.
constexpr std::uint64_t kMaxGroup = kMaxBlock;
// What building the index of one file may take. Past it the file is refused: it would push
// the whole program towards the system's out-of-memory killer, which no one can catch.
constexpr std::uint64_t kIndexBudget = 384ull << 20;
// Of each key while the index is built, besides its form and headword: its place (4), its
// record's start (8, and 8 among the starts), two lengths (2) and the sort's room (4).
constexpr std::uint64_t kPerKey = 26;

std::uint64_t Get(std::string_view in, std::size_t at, int bytes) {
  std::uint64_t v = 0;
  for (int i = bytes - 1; i >= 0; --i)
    v = v << 8 | static_cast<unsigned char>(in[at + static_cast<std::size_t>(i)]);
  return v;
}

const char* const kDamagedCache = "词典的索引缓存已损坏";

// A number written by PutVarint at in[at], at moved past it.
std::uint64_t GetVar(std::string_view in, std::size_t& at) {
  std::uint64_t v = 0;
  for (int shift = 0; shift < 64; shift += 7) {
    if (at >= in.size()) throw EFormat(kDamagedCache);
    const auto c = static_cast<unsigned char>(in[at++]);
    v |= std::uint64_t{c & 0x7Fu} << shift;
    if (!(c & 0x80)) return v;
  }
  throw EFormat(kDamagedCache);
}

std::string_view Take(std::string_view in, std::size_t& at, std::uint64_t n) {
  if (n > in.size() - at) throw EFormat(kDamagedCache);
  const std::string_view out = in.substr(at, static_cast<std::size_t>(n));
  at += static_cast<std::size_t>(n);
  return out;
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
  std::uint64_t entries = 0, blocks = 0, groups = 0, firsts = 0;
};

// One key of a group opened.
struct TKey {
  std::string form, headword;
  std::uint64_t record = 0, size = 0;
};

// A key while the index is built, as pool holds it from its place: its form's length and
// form, its headword's length + 1 and headword (0 and none when the two are the same), and
// its record's start in 8 bytes.
struct TPoolKey {
  std::string_view form, headword;
  std::uint64_t record = 0;
};

TPoolKey PoolKey(std::string_view pool, std::size_t at) {
  TPoolKey k;
  const std::uint64_t formLen = GetVar(pool, at);
  k.form = Take(pool, at, formLen);
  const std::uint64_t headLen = GetVar(pool, at);
  k.headword = headLen == 0 ? k.form : Take(pool, at, headLen - 1);
  k.record = Get(pool, at, 8);
  return k;
}

// A group's raw size with this bit: the group is stored as it is, not deflated.
constexpr std::uint64_t kStored = 1ull << 31;

// What the key blocks say they hold.
std::uint64_t KeyBytes(const TKeySection& keys) {
  std::uint64_t bytes = 0;
  for (const TKeyBlock& b : keys.blocks) bytes += b.decompSize;
  return bytes;
}

// What the keys will take while the index is built, from what the key blocks say they hold (a
// headword and its form at most twice the key's bytes), checked before any of it is taken.
std::uint64_t IndexNeed(const TKeySection& keys) {
  const std::uint64_t need = keys.entries * kPerKey + 2 * KeyBytes(keys);
  if (need > kIndexBudget) {
    throw EFormat("词典的词条太多（" + std::to_string(keys.entries) + " 个），建立索引约需 " +
                  std::to_string(need >> 20) + " MB 内存，超出了 " +
                  std::to_string(kIndexBudget >> 20) + " MB 的限度");
  }
  return need;
}

// Every key of the file, in the pool at its place, in the order of their forms; and the records'
// starts in order, each once, the end of the last among them: a record runs to the next start.
struct TKeyPool {
  std::string pool;
  std::vector<std::uint32_t> places;
  std::vector<std::uint64_t> starts;
};

TKeyPool PoolKeys(const TFileSource& file, const THeader& h, const TKeySection& keys,
                  std::uint64_t total, std::uint64_t need, const std::function<void()>& pause) {
  const TText text(h.encoding);
  TKeyPool k;
  k.pool.reserve(
      static_cast<std::size_t>(std::min<std::uint64_t>(need, keys.entries * 12 + KeyBytes(keys))));
  k.places.reserve(static_cast<std::size_t>(keys.entries));
  k.starts.reserve(static_cast<std::size_t>(keys.entries) + 1);
  for (const TKeyBlock& block : keys.blocks) {
    if (pause) pause();
    ForEachKey(file, h, block, [&](std::uint64_t record, std::string_view bytes) {
      if (record >= total) throw EFormat("词典的索引前后不符，文件已损坏");
      const std::string head = text.ToUtf8(bytes);
      const std::string form =
          h.mdd ? ResourceForm(head, false) : MatchForm(head, h.caseSensitive, h.stripKey);
      if (k.pool.size() + form.size() + head.size() + 32 > 0xFFFFFFFFu)
        throw EFormat("词典的索引前后不符，文件已损坏");
      k.places.push_back(static_cast<std::uint32_t>(k.pool.size()));
      PutVarint(k.pool, form.size());
      k.pool += form;
      if (head == form) {
        PutVarint(k.pool, 0);
      } else {
        PutVarint(k.pool, head.size() + 1);
        k.pool += head;
      }
      PutLe(k.pool, record, 8);
      k.starts.push_back(record);
    });
  }
  k.starts.push_back(total);
  // Files mostly come in the order wanted: a pass that finds so saves the sorts.
  if (!std::is_sorted(k.starts.begin(), k.starts.end()))
    std::sort(k.starts.begin(), k.starts.end());
  k.starts.erase(std::unique(k.starts.begin(), k.starts.end()), k.starts.end());
  const std::string_view pool = k.pool;
  const auto formBefore = [pool](std::uint32_t a, std::uint32_t b) {
    std::size_t i = a, j = b;
    const std::uint64_t la = GetVar(pool, i), lb = GetVar(pool, j);
    return pool.substr(i, la) < pool.substr(j, lb);
  };
  if (!std::is_sorted(k.places.begin(), k.places.end(), formBefore))
    std::stable_sort(k.places.begin(), k.places.end(), formBefore);
  return k;
}

// The group of keys from the g-th on, front-coded into raw.
void WriteGroup(const TKeyPool& keys, std::size_t g, std::string& raw) {
  raw.clear();
  std::string_view previous;
  std::uint64_t previousRecord = 0;
  for (std::size_t i = g; i < std::min(keys.places.size(), g + kGroup); ++i) {
    const TPoolKey k = PoolKey(keys.pool, keys.places[i]);
    std::size_t shared = 0;
    while (shared < previous.size() && shared < k.form.size() && previous[shared] == k.form[shared])
      ++shared;
    PutVarint(raw, shared);
    PutVarint(raw, k.form.size() - shared);
    raw.append(k.form.substr(shared));
    if (k.headword.data() == k.form.data()) {
      PutVarint(raw, 0);
    } else {
      PutVarint(raw, k.headword.size() + 1);
      raw.append(k.headword);
    }
    // Records mostly follow their keys' order: the step from the one before is short.
    const auto step = static_cast<std::int64_t>(k.record - previousRecord);
    PutVarint(raw, static_cast<std::uint64_t>(step) << 1 ^ static_cast<std::uint64_t>(step >> 63));
    previousRecord = k.record;
    PutVarint(raw, *std::upper_bound(keys.starts.begin(), keys.starts.end(), k.record) - k.record);
    previous = k.form;
  }
  if (raw.size() > kMaxGroup) throw EFormat("词典的词条太长");
}

// The groups of an index with their directory and first forms, deflated or stored as they are.
class TGroups {
 public:
  explicit TGroups(bool pack) : pack_(pack) {
    if (deflateInit(&z_, 1) != Z_OK) throw std::bad_alloc();
  }
  ~TGroups() { deflateEnd(&z_); }
  TGroups(const TGroups&) = delete;
  TGroups& operator=(const TGroups&) = delete;

  void Add(std::string& raw, std::string_view firstForm) {
    PutLe(directory_, groups_.size(), 8);
    if (pack_) {
      packed_.resize(deflateBound(&z_, static_cast<uLong>(raw.size())));
      deflateReset(&z_);
      z_.next_in = reinterpret_cast<Bytef*>(raw.data());
      z_.avail_in = static_cast<uInt>(raw.size());
      z_.next_out = reinterpret_cast<Bytef*>(packed_.data());
      z_.avail_out = static_cast<uInt>(packed_.size());
      if (deflate(&z_, Z_FINISH) != Z_STREAM_END) throw std::bad_alloc();
      PutLe(directory_, z_.total_out, 4);
      PutLe(directory_, raw.size(), 4);
      groups_.append(packed_, 0, z_.total_out);
    } else {
      PutLe(directory_, raw.size(), 4);
      PutLe(directory_, raw.size() | kStored, 4);
      groups_ += raw;
    }
    PutLe(directory_, firsts_.size(), 4);
    PutLe(directory_, firstForm.size(), 4);
    firsts_ += firstForm;
    ++count_;
  }

  std::uint64_t Count() const { return count_; }
  const std::string& Directory() const { return directory_; }
  const std::string& Firsts() const { return firsts_; }
  const std::string& Bytes() const { return groups_; }

 private:
  bool pack_;
  z_stream z_{};
  std::string directory_, firsts_, groups_, packed_;
  std::uint64_t count_ = 0;
};

// The index whole: its header (the file it indexes, the counts, the sum of what follows), the
// record blocks, then the groups' directory, their first forms and the groups.
std::string IndexBytes(const TFileSource& file, const std::vector<TRecordBlock>& blocks,
                       std::uint64_t entries, const TGroups& groups) {
  std::string out(kMagic, sizeof kMagic);
  PutLe(out, file.Size(), 8);
  PutLe(out, static_cast<std::uint64_t>(file.Mtime()), 8);
  PutLe(out, entries, 8);
  PutLe(out, blocks.size(), 8);
  PutLe(out, groups.Count(), 8);
  PutLe(out, groups.Firsts().size(), 8);
  out.resize(kHead, '\0');
  for (const TRecordBlock& b : blocks) {
    PutLe(out, b.offset, 8);
    PutLe(out, b.compSize, 8);
    PutLe(out, b.start, 8);
    PutLe(out, b.decompSize, 8);
  }
  out += groups.Directory();
  out += groups.Firsts();
  out += groups.Bytes();
  std::string sum;
  PutLe(sum, Sum(std::string_view(out).substr(kHead)), 8);
  out.replace(56, 8, sum);
  return out;
}

// pack: deflate the groups (for a cache file; kept only in memory, they stay as they are,
// which halves the time a first opening takes).
std::string BuildIndex(const TFileSource& file, const THeader& h, bool pack,
                       const std::function<void()>& pause) {
  const TKeySection keys = ReadKeySection(file, h);
  const std::vector<TRecordBlock> blocks = ReadRecordIndex(file, h, keys.end);
  const std::uint64_t total = blocks.empty() ? 0 : blocks.back().start + blocks.back().decompSize;
  const std::uint64_t need = IndexNeed(keys);
  const TKeyPool pool = PoolKeys(file, h, keys, total, need, pause);
  TGroups groups(pack);
  std::string raw;
  for (std::size_t g = 0; g < pool.places.size(); g += kGroup) {
    if (pause) pause();
    WriteGroup(pool, g, raw);
    groups.Add(raw, PoolKey(pool.pool, pool.places[g]).form);
  }
  return IndexBytes(file, blocks, pool.places.size(), groups);
}

// The header's numbers when bytes is a whole index of this file, its parts where they should
// be; else nullopt.
std::optional<TBuilt> ValidCache(std::string_view bytes, const TFileSource& file) {
  if (bytes.size() < kHead || bytes.substr(0, 8) != std::string_view(kMagic, 8)) return {};
  TBuilt b;
  b.size = Get(bytes, 8, 8);
  b.mtime = static_cast<std::int64_t>(Get(bytes, 16, 8));
  b.entries = Get(bytes, 24, 8);
  b.blocks = Get(bytes, 32, 8);
  b.groups = Get(bytes, 40, 8);
  b.firsts = Get(bytes, 48, 8);
  if (b.size != file.Size() || b.mtime != file.Mtime()) return {};
  const std::uint64_t room = bytes.size() - kHead;
  if (b.blocks > room / kBlock || b.groups > room / kDirectory || b.firsts > room ||
      b.blocks * kBlock + b.groups * kDirectory + b.firsts > room ||
      b.groups != (b.entries + kGroup - 1) / kGroup ||
      Get(bytes, 56, 8) != Sum(bytes.substr(kHead)))
    return {};
  const std::size_t directory = kHead + b.blocks * kBlock;
  const std::uint64_t groups = room - b.blocks * kBlock - b.groups * kDirectory - b.firsts;
  std::uint64_t next = 0;
  for (std::uint64_t g = 0; g < b.groups; ++g) {
    const std::size_t at = directory + g * kDirectory;
    const std::uint64_t offset = Get(bytes, at, 8), packed = Get(bytes, at + 8, 4);
    const std::uint64_t raw = Get(bytes, at + 12, 4) & ~kStored;
    const bool stored = Get(bytes, at + 12, 4) & kStored;
    const std::uint64_t first = Get(bytes, at + 16, 4), firstLen = Get(bytes, at + 20, 4);
    if (offset != next || packed > groups - offset || raw > kMaxGroup ||
        (stored && packed != raw) || first + firstLen > b.firsts)
      return {};
    next = offset + packed;
  }
  if (next != groups) return {};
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
        if (auto built = ValidCache(mapped->View(), file_)) {
          bytes_ = std::move(mapped);
          built_ = *built;
        }
      }
    }
    if (!bytes_) {
      std::string index = BuildIndex(file_, header_, !cache.empty(), options.pause);
      const auto built = ValidCache(index, file_);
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
    blocks_.reserve(built_.blocks);
    for (std::uint64_t i = 0; i < built_.blocks; ++i) {
      const std::size_t b = kHead + i * kBlock;
      blocks_.push_back({Get(v, b, 8), Get(v, b + 8, 8), Get(v, b + 16, 8), Get(v, b + 24, 8)});
    }
    directory_ = v.substr(kHead + built_.blocks * kBlock, built_.groups * kDirectory);
    firsts_ = v.substr(kHead + built_.blocks * kBlock + built_.groups * kDirectory, built_.firsts);
    groups_ = v.substr(kHead + built_.blocks * kBlock + built_.groups * kDirectory + built_.firsts);
  }

  const THeader& Header() const { return header_; }
  const fs::path& Path() const { return path_; }
  std::uint64_t Count() const { return built_.entries; }

  // The keys whose matching form is form, in the file's order; at most limit of them.
  std::vector<TKey> Find(std::string_view form, std::size_t limit) const {
    // The last group whose first form is below form may hold its first keys.
    const std::uint64_t lo = FirstGroupFrom(form);
    std::vector<TKey> out;
    for (std::uint64_t g = lo == 0 ? 0 : lo - 1; g < built_.groups; ++g) {
      if (g >= lo && First(g) > form) break;
      for (TKey& k : Group(g)) {
        if (k.form < form) continue;
        if (k.form > form || out.size() >= limit) return out;
        out.push_back(std::move(k));
      }
    }
    return out;
  }

  // Callers take turns: last_ is shared.
  std::string Record(const TKey& k, std::uint64_t* budget = nullptr) const {
    return ReadRecords(file_, blocks_, k.record, k.size, last_, budget);
  }

  // The keys whose matching form begins with form, in the index's order, for as long as take
  // says yes.
  template <typename F>
  void ForEachStarting(std::string_view form, F&& take) const {
    const std::uint64_t lo = FirstGroupFrom(form);
    for (std::uint64_t g = lo == 0 ? 0 : lo - 1; g < built_.groups; ++g) {
      for (const TKey& k : Group(g)) {
        if (std::string_view(k.form) < form) continue;
        if (k.form.compare(0, form.size(), form) != 0 || !take(k)) return;
      }
    }
  }

  // Every key in the index's order from the numbered one on, for as long as take says yes.
  template <typename F>
  void ForEachKey(std::uint64_t from, F&& take) const {
    std::uint64_t number = 0;
    for (std::uint64_t g = 0; g < built_.groups; ++g) {
      if (number + kGroup <= from) {
        number += kGroup;
        continue;
      }
      for (const TKey& k : Group(g)) {
        if (number++ < from) continue;
        if (!take(number - 1, k)) return;
      }
    }
  }

 private:
  // The first group whose first form is form or after it.
  std::uint64_t FirstGroupFrom(std::string_view form) const {
    std::uint64_t lo = 0, hi = built_.groups;
    while (lo < hi) {
      const std::uint64_t mid = lo + (hi - lo) / 2;
      if (First(mid) < form)
        lo = mid + 1;
      else
        hi = mid;
    }
    return lo;
  }

  std::string_view First(std::uint64_t g) const {
    const std::size_t at = g * kDirectory;
    return firsts_.substr(Get(directory_, at + 16, 4), Get(directory_, at + 20, 4));
  }

  // The keys of group g, opened.
  std::vector<TKey> Group(std::uint64_t g) const {
    const std::size_t at = g * kDirectory;
    const std::string_view packed =
        groups_.substr(Get(directory_, at, 8), Get(directory_, at + 8, 4));
    const std::uint64_t rawSize = Get(directory_, at + 12, 4);
    std::string raw;
    if (!(rawSize & kStored)) {
      raw.resize(rawSize);
      uLongf got = static_cast<uLongf>(raw.size());
      if (uncompress(reinterpret_cast<Bytef*>(raw.data()), &got,
                     reinterpret_cast<const Bytef*>(packed.data()),
                     static_cast<uLong>(packed.size())) != Z_OK ||
          got != raw.size())
        throw EFormat(kDamagedCache);
    }
    std::vector<TKey> keys;
    keys.reserve(kGroup);
    const std::string_view in = (rawSize & kStored) ? packed : std::string_view(raw);
    std::size_t i = 0;
    std::string previous;
    std::uint64_t record = 0;
    while (i < in.size()) {
      TKey k;
      const std::uint64_t shared = GetVar(in, i);
      if (shared > previous.size()) throw EFormat(kDamagedCache);
      k.form.assign(previous, 0, static_cast<std::size_t>(shared));
      k.form += Take(in, i, GetVar(in, i));
      const std::uint64_t headLen = GetVar(in, i);
      k.headword = headLen == 0 ? k.form : std::string(Take(in, i, headLen - 1));
      const std::uint64_t step = GetVar(in, i);
      record += (step & 1) ? ~(step >> 1) : step >> 1;
      k.record = record;
      k.size = GetVar(in, i);
      previous = k.form;
      keys.push_back(std::move(k));
    }
    return keys;
  }

  fs::path path_;
  TFileSource file_;
  THeader header_;
  std::unique_ptr<TBytes> bytes_;
  TBuilt built_;
  std::vector<TRecordBlock> blocks_;
  std::string_view directory_, firsts_, groups_;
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
    const std::lock_guard lock(reading_);
    return Read(word, nullptr);
  }

  std::optional<std::vector<TArticle>> ArticlesWithin(std::string_view word,
                                                      std::uint64_t budget) const override {
    return ReadWithin(
        reading_, budget, [&](std::uint64_t* left) { return Read(word, left); },
        [&] {
          return Guard(mdx_->Path(), [&] {
            const THeader& h = mdx_->Header();
            return !mdx_->Find(MatchForm(word, h.caseSensitive, h.stripKey), 1).empty();
          });
        });
  }

  std::vector<std::string> HeadwordsStarting(std::string_view prefix,
                                             std::size_t limit) const override {
    return Guard(mdx_->Path(), [&] {
      std::vector<std::string> out;
      if (prefix.empty() || limit == 0) return out;
      const THeader& h = mdx_->Header();
      mdx_->ForEachStarting(MatchForm(prefix, h.caseSensitive, h.stripKey), [&](const TKey& k) {
        if (std::find(out.begin(), out.end(), k.headword) == out.end()) out.push_back(k.headword);
        return out.size() < limit;
      });
      return out;
    });
  }

  void ForEachHeadword(
      std::uint64_t from,
      const std::function<bool(std::uint64_t, const std::string&)>& take) const override {
    Guard(mdx_->Path(), [&] {
      std::string previous;
      mdx_->ForEachKey(from, [&](std::uint64_t number, const TKey& k) {
        // Keys of one form look up the same articles.
        if (number > from && k.form == previous) return true;
        previous = k.form;
        return take(number, k.headword);
      });
      return 0;
    });
  }

  std::optional<std::string> Resource(std::string_view name) const override {
    const std::lock_guard lock(resources_);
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
          const auto keys = part->Find(form, 1);
          if (keys.empty()) return std::nullopt;
          return part->Record(keys.front());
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

  // Under reading_.
  std::vector<TArticle> Read(std::string_view word, std::uint64_t* budget) const {
    return Guard(mdx_->Path(), [&] {
      const THeader& h = mdx_->Header();
      std::vector<TArticle> out;
      std::set<std::uint64_t> seen;
      // Many records under one key could each be a large block: one look-up reads a bounded
      // amount, not only each record.
      constexpr std::size_t kMaxArticles = 256;
      std::uint64_t bytes = 0;
      for (const TKey& k : mdx_->Find(MatchForm(word, h.caseSensitive, h.stripKey), kMaxFound)) {
        if (out.size() >= kMaxArticles || bytes > kMaxBlock) break;
        const auto html = Resolve(k, seen, 0, budget);
        if (!html) continue;
        bytes += html->size();
        out.push_back({k.headword, *html});
      }
      return out;
    });
  }

  // The article of an entry, its @@@LINK= redirects followed a few steps at most; nullopt for
  // a record already given (seen) or a link that leads nowhere.
  std::optional<std::string> Resolve(const TKey& k, std::set<std::uint64_t>& seen, int depth,
                                     std::uint64_t* budget) const {
    if (!seen.insert(k.record).second) return std::nullopt;
    std::string text = text_->ToUtf8(mdx_->Record(k, budget));
    while (!text.empty() && (text.back() == '\0' || text.back() == '\r' || text.back() == '\n' ||
                             text.back() == ' '))
      text.pop_back();
    static constexpr std::string_view kLink = "@@@LINK=";
    if (text.compare(0, kLink.size(), kLink) == 0) {
      if (depth >= 8) return std::nullopt;
      std::string target = text.substr(kLink.size());
      target = target.substr(0, target.find_first_of("\r\n"));
      const THeader& h = mdx_->Header();
      for (const TKey& next :
           mdx_->Find(MatchForm(target, h.caseSensitive, h.stripKey), kMaxFound)) {
        if (auto html = Resolve(next, seen, depth + 1, budget)) return html;
      }
      return std::nullopt;
    }
    return ApplyStyles(text, mdx_->Header().styles);
  }

  std::unique_ptr<TMdictFile> mdx_;
  std::vector<std::unique_ptr<TMdictFile>> mdd_;
  std::unique_ptr<TText> text_;
  // The .mdx's opened block and text_ are the articles'; the .mdd parts' blocks the resources'.
  mutable std::mutex reading_;
  mutable std::mutex resources_;
};

}  // namespace

std::unique_ptr<TUserDictionary> OpenMdict(const std::filesystem::path& mdx,
                                           const TOpenOptions& options) {
  return std::make_unique<TMdict>(mdx, options);
}

}  // namespace userdict
