/*
 * Reads MDict dictionary files by offset through a TByteSource, throwing EFormat with a Chinese
 * message on any inconsistency. ReadHeader decodes the UTF-16 XML header into a THeader and finds
 * where the key section starts. ReadKeySection reads the key-block index from there; ForEachKey
 * then opens one key block at a time and reports each key with its record offset. ReadRecordIndex
 * lists the record blocks from an offset the caller supplies, and ReadRecords copies byte ranges
 * out of them, keeping the last decompressed block in a caller-owned TOpenedBlock. Every block
 * passes through OpenBlock, which decompresses it and checks its Adler-32.
 */
#include "userdict/MdictFormat.h"

#include <cryptopp/ripemd.h>
#include <lzo/lzo1x.h>
#include <zlib.h>

#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>
#include <algorithm>
#include <cstring>
#include <limits>

#include "userdict/ReadBudget.h"
#include "userdict/References.h"

namespace userdict::mdict {

namespace {

const char* const kTruncated = "文件不完整或已损坏";
const char* const kNotAdding = "词典的索引前后不符，文件已损坏";
const char* const kHugeBlock = "数据块声称的大小不合理，文件已损坏";
const char* const kBadBlock = "数据块已损坏";

// Returns width bytes starting at `at` as a big-endian number, so bytes 00 00 01 02 with width 4
// give 258. The `at > size` test comes first so that size - at cannot underflow.
std::uint64_t Be(std::string_view bytes, std::size_t at, std::size_t width) {
  if (at > bytes.size() || bytes.size() - at < width) throw EFormat(kTruncated);
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < width; ++i) v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
  return v;
}

// Walks from the highest byte down, so bytes 02 00 00 00 give 2; this little-endian order is used
// only for a block's type.
std::uint32_t Le32(std::string_view bytes, std::size_t at) {
  if (at > bytes.size() || bytes.size() - at < 4) throw EFormat(kTruncated);
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
  return v;
}

// Sums offsets and sizes taken from the file; a sum that would wrap means the index cannot be
// consistent, so it throws instead.
std::uint64_t Add(std::uint64_t a, std::uint64_t b) {
  if (a > std::numeric_limits<std::uint64_t>::max() - b) throw EFormat(kNotAdding);
  return a + b;
}

// Names and values of the header compared as MDict does: upper case, without "-", "_" and " ".
std::string UpperWithoutSeparators(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (c == '-' || c == '_' || c == ' ') continue;
    // Only ASCII a to z are raised; every other byte, including those of multi-byte UTF-8
    // characters, is copied unchanged.
    out += static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  }
  return out;
}

// The name must already be in normalized form, such as "STRIPKEY". A missing attribute gives
// `absent`, and "yes", "True" or "1" give true; any other value gives false.
bool Yes(const std::map<std::string, std::string>& attrs, const char* name, bool absent) {
  const auto it = attrs.find(name);
  if (it == attrs.end()) return absent;
  const std::string v = UpperWithoutSeparators(it->second);
  return v == "YES" || v == "TRUE" || v == "1";
}

// A block's sizes as its index gives them, checked before it is read: a block holds its type
// and checksum (8 bytes) and data no compression shrinks more than deflate does (about 1032
// to 1), and neither side of it passes kMaxBlock.
void CheckBlockSizes(std::uint64_t compSize, std::uint64_t decompSize) {
  if (compSize < 8) throw EFormat(kNotAdding);
  if (compSize > kMaxBlock + 8 || decompSize > kMaxBlock) throw EFormat(kHugeBlock);
  // For example, compSize 108 leaves 100 data bytes, so decompSize may be at most 100 * 1040 +
  // 4096 = 108096.
  if (decompSize > (compSize - 8) * 1040 + 4096) throw EFormat(kHugeBlock);
}

// Splits the sheet into lines with CR dropped, then looks for a line of one to five digits
// followed by two lines holding that style's opening and closing text. So "1\n<b>\n</b>" gives {1:
// ("<b>", "</b>")}. The digit limit keeps stoi within int range.
std::map<int, std::pair<std::string, std::string>> Styles(std::string_view sheet) {
  std::vector<std::string> lines;
  std::string line;
  for (char c : sheet) {
    if (c == '\r') continue;
    if (c == '\n') {
      lines.push_back(std::move(line));
      line.clear();
    } else {
      line += c;
    }
  }
  lines.push_back(std::move(line));
  std::map<int, std::pair<std::string, std::string>> styles;
  // Non-numeric lines are skipped one at a time, and a number whose two following lines are
  // missing is ignored. A repeated number replaces the earlier style.
  for (std::size_t i = 0; i + 2 < lines.size();) {
    const std::string& number = lines[i];
    const bool numeric =
        !number.empty() && number.size() < 6 &&
        std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!numeric) {
      ++i;
      continue;
    }
    styles[std::stoi(number)] = {lines[i + 1], lines[i + 2]};
    i += 3;
  }
  return styles;
}

}  // namespace

// Owned by TText through decoder_ and deleted in its destructor.
struct TText::TDecoder {
  QStringDecoder decoder;
};

// An empty or UTF-8 name returns at once and leaves the UTF-8 defaults untouched. Other names are
// mapped to a Qt decoder name, and only UTF-16 sets a two-byte unit. An unknown name, or one Qt
// cannot build, throws with at most 40 bytes of the name quoted.
TText::TText(std::string_view name) {
  const std::string n = UpperWithoutSeparators(name);
  if (n.empty() || n == "UTF8") return;
  utf8_ = false;
  const char* icu = nullptr;
  if (n == "UTF16" || n == "UTF16LE") {
    icu = "UTF-16LE";
    unit_ = 2;
  } else if (n == "GBK" || n == "GB2312" || n == "GB18030" || n == "CP936" || n == "EUCCN") {
    icu = "GB18030";
  } else if (n == "BIG5" || n == "CP950") {
    icu = "Big5";
  } else if (n == "BIG5HKSCS") {
    icu = "Big5-HKSCS";
  }
  if (icu) decoder_ = new TDecoder{QStringDecoder(icu)};
  if (!decoder_ || !decoder_->decoder.isValid()) {
    // A constructor that throws does not run the destructor, so the decoder is freed here.
    delete decoder_;
    decoder_ = nullptr;
    throw EFormat("词典的文字编码“" + std::string(name.substr(0, 40)) + "”无法识别");
  }
}

TText::~TText() { delete decoder_; }

std::string TText::ToUtf8(std::string_view bytes) const {
  // Only one-byte encodings take this shortcut, because in UTF-16 a zero high byte would still
  // have to be decoded.
  if (unit_ == 1 && std::all_of(bytes.begin(), bytes.end(), [](char c) { return (c & 0x80) == 0; }))
    return std::string(bytes);  // ASCII, the same in every encoding read here
  if (utf8_)
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())).toStdString();
  // The decoder is shared between calls, so its state is reset on both sides. A partial sequence
  // left at the end of one string must not change how the next string is decoded.
  decoder_->decoder.resetState();
  const QString s =
      decoder_->decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
  decoder_->decoder.resetState();
  return s.toStdString();
}

// The root tag name runs up to whitespace, '/' or '>' and is normalized. "LIBRARYDATA" marks an
// mdd file, and anything but "DICTIONARY" is rejected.
THeader ParseHeaderXml(std::string_view xml) {
  const std::size_t open = xml.find('<');
  if (open == std::string_view::npos) throw EFormat("不是 MDict 词典文件");
  std::size_t i = open + 1;
  std::size_t nameEnd = i;
  while (nameEnd < xml.size() && xml[nameEnd] != ' ' && xml[nameEnd] != '\t' &&
         xml[nameEnd] != '\r' && xml[nameEnd] != '\n' && xml[nameEnd] != '/' && xml[nameEnd] != '>')
    ++nameEnd;
  const std::string tag = UpperWithoutSeparators(xml.substr(i, nameEnd - i));
  THeader h;
  if (tag == "LIBRARYDATA")
    h.mdd = true;
  else if (tag != "DICTIONARY")
    throw EFormat("不是 MDict 词典文件");
  std::map<std::string, std::string> attrs;
  i = nameEnd;
  // Attributes are read loosely: a name up to '=', then a value in single or double quotes.
  // Scanning stops at '/', '>', or a missing '=' or quote, but an unclosed quote throws. Names are
  // normalized, and a repeated name keeps its last value.
  while (i < xml.size()) {
    while (i < xml.size() && (xml[i] == ' ' || xml[i] == '\t' || xml[i] == '\r' || xml[i] == '\n'))
      ++i;
    if (i >= xml.size() || xml[i] == '/' || xml[i] == '>') break;
    const std::size_t eq = xml.find('=', i);
    if (eq == std::string_view::npos || eq + 1 >= xml.size()) break;
    std::string name(xml.substr(i, eq - i));
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.pop_back();
    std::size_t q = eq + 1;
    while (q < xml.size() && (xml[q] == ' ' || xml[q] == '\t')) ++q;
    if (q >= xml.size() || (xml[q] != '"' && xml[q] != '\'')) break;
    const std::size_t close = xml.find(xml[q], q + 1);
    if (close == std::string_view::npos) throw EFormat("不是 MDict 词典文件");
    attrs[UpperWithoutSeparators(name)] = ResolveReferences(xml.substr(q + 1, close - q - 1));
    i = close + 1;
  }
  const auto get = [&](const char* name) {
    const auto it = attrs.find(name);
    return it == attrs.end() ? std::string() : it->second;
  };
  const std::string version = get("GENERATEDBYENGINEVERSION");
  // A missing version counts as 2.0, and atof gives 0 for non-numeric text. So "1.2" selects the
  // v1 layout, "2.0" selects v2, and "3.0" is rejected.
  const double v = version.empty() ? 2.0 : std::atof(version.c_str());
  if (v >= 3.0) throw EFormat("MDict " + version.substr(0, 10) + " 版本的词典尚不能读取");
  h.v2 = v >= 2.0;
  const std::string encrypted = UpperWithoutSeparators(get("ENCRYPTED"));
  // "YES" means 1 and a single digit gives its value. Bit 1 rejects the file here, while bit 2 is
  // handled by Unscramble in ReadKeySection. So "2" passes and "3" is rejected.
  if (encrypted == "YES")
    h.encrypted = 1;
  else if (encrypted.size() == 1 && encrypted[0] >= '0' && encrypted[0] <= '9')
    h.encrypted = encrypted[0] - '0';
  if (h.encrypted & 1) throw EFormat("词典已加密，只能在购买者注册的 MDict 程序中打开");
  // mdd files are always read as UTF-16, whatever their ENCODING attribute says.
  h.encoding = h.mdd ? "UTF-16" : get("ENCODING");
  // Built only so that an encoding TText cannot handle throws here rather than later, while keys
  // are being read.
  TText check(h.encoding);
  h.caseSensitive = Yes(attrs, "KEYCASESENSITIVE", false);
  h.stripKey = Yes(attrs, "STRIPKEY", false);
  h.title = get("TITLE");
  h.description = get("DESCRIPTION");
  if (!h.mdd) h.styles = Styles(get("STYLESHEET"));
  return h;
}

// The first 4 bytes give the header length in big-endian bytes. It must be nonzero, even because
// the header is UTF-16, and at most 16 MiB. Four more bytes follow the header, so a length of 1000
// puts the key section at 1008.
THeader ReadHeader(const TByteSource& source) {
  const std::uint64_t length = Be(source.Read(0, 4), 0, 4);
  if (length == 0 || length % 2 || length > (16u << 20)) throw EFormat("不是 MDict 词典文件");
  const std::string raw = source.Read(4, length);
  TText utf16("UTF-16");
  THeader h = ParseHeaderXml(utf16.ToUtf8(raw));
  h.keySection = 4 + length + 4;
  if (h.keySection > source.Size()) throw EFormat(kTruncated);
  return h;
}

// Hashes the checksum followed by four fixed bytes with RIPEMD-128 to get a 16-byte key. Each byte
// then has its nibbles swapped and is XORed with its index's low byte, a key byte and the
// preceding scrambled byte.
void Unscramble(std::string& data, std::string_view checksum) {
  std::string seed(checksum);
  seed += std::string("\x95\x36\x00\x00", 4);
  CryptoPP::byte key[CryptoPP::RIPEMD128::DIGESTSIZE];
  CryptoPP::RIPEMD128 hash;
  hash.CalculateDigest(key, reinterpret_cast<const CryptoPP::byte*>(seed.data()), seed.size());
  unsigned char previous = 0x36;
  for (std::size_t i = 0; i < data.size(); ++i) {
    const auto c = static_cast<unsigned char>(data[i]);
    const auto swapped = static_cast<unsigned char>((c >> 4) | (c << 4));
    data[i] =
        static_cast<char>(swapped ^ static_cast<unsigned char>(i) ^ key[i % sizeof key] ^ previous);
    // Chains on the scrambled input byte c, not on the output byte.
    previous = c;
  }
}

// A block begins with a 4-byte little-endian type (0 raw, 1 LZO1X, 2 zlib) and a 4-byte big-endian
// Adler-32 of the decompressed data. The result must be exactly decompSize bytes long.
std::string OpenBlock(std::string_view block, std::uint64_t decompSize) {
  if (block.size() < 8) throw EFormat(kTruncated);
  if (decompSize > kMaxBlock) throw EFormat(kHugeBlock);
  const std::uint32_t type = Le32(block, 0);
  const auto checksum = static_cast<uLong>(Be(block, 4, 4));
  const std::string_view data = block.substr(8);
  std::string out;
  if (type == 0) {
    if (data.size() != decompSize) throw EFormat(kNotAdding);
    out.assign(data);
  } else if (type == 1) {
    // LZO1X spends at least one byte per 255 bytes of a run.
    if (decompSize > data.size() * 300 + 4096) throw EFormat(kHugeBlock);
    // lzo_init runs once per process; if it failed, every LZO block is refused.
    static const bool ready = lzo_init() == LZO_E_OK;
    if (!ready) throw EFormat(kBadBlock);
    out.resize(static_cast<std::size_t>(decompSize));
    lzo_uint got = out.size();
    const int rc =
        lzo1x_decompress_safe(reinterpret_cast<const unsigned char*>(data.data()), data.size(),
                              reinterpret_cast<unsigned char*>(out.data()), &got, nullptr);
    if (rc != LZO_E_OK || got != out.size()) throw EFormat(kBadBlock);
  } else if (type == 2) {
    // Deflate cannot do better than about 1032 to 1.
    if (decompSize > data.size() * 1040 + 4096) throw EFormat(kHugeBlock);
    out.resize(static_cast<std::size_t>(decompSize));
    z_stream z{};
    if (inflateInit(&z) != Z_OK) throw EFormat(kBadBlock);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    // A single inflate call with Z_FINISH fills the presized buffer, and input longer than uInt
    // can hold is capped.
    z.avail_in = static_cast<uInt>(std::min<std::size_t>(data.size(), 0xFFFFFFFFu));
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = inflate(&z, Z_FINISH);
    // Only a stream that ends exactly at decompSize is accepted, so both short and overlong data
    // are refused.
    const bool whole = rc == Z_STREAM_END && z.total_out == out.size();
    inflateEnd(&z);
    if (!whole) throw EFormat(kBadBlock);
  } else {
    throw EFormat("数据块的压缩方式无法识别");
  }
#ifndef QINGHE_FUZZING
  const uLong sum = adler32(adler32(0, nullptr, 0), reinterpret_cast<const Bytef*>(out.data()),
                            static_cast<uInt>(out.size()));
  if (sum != checksum) throw EFormat(kBadBlock);
#else
  (void)checksum;
#endif
  return out;
}

// A v2 head has five 8-byte fields (block count, entries, index decompressed size, index length,
// blocks length) plus 4 unread bytes, 44 in all. A v1 head has four 4-byte fields and no separate
// decompressed size, because its index is stored uncompressed.
TKeySection ReadKeySection(const TByteSource& source, const THeader& h) {
  const std::size_t w = h.v2 ? 8 : 4;
  const std::size_t headLen = h.v2 ? 44 : 16;
  const std::string head = source.Read(h.keySection, headLen);
  const std::uint64_t blockCount = Be(head, 0, w);
  TKeySection s;
  s.entries = Be(head, w, w);
  std::uint64_t indexDecomp = 0, indexLen = 0, blocksLen = 0;
  if (h.v2) {
    indexDecomp = Be(head, 16, 8);
    indexLen = Be(head, 24, 8);
    blocksLen = Be(head, 32, 8);
  } else {
    indexLen = Be(head, 8, 4);
    blocksLen = Be(head, 12, 4);
  }
  const std::uint64_t indexAt = h.keySection + headLen;
  const std::uint64_t blocksAt = Add(indexAt, indexLen);
  s.end = Add(blocksAt, blocksLen);
  // The whole section must lie inside the file before any of it is read.
  if (s.end > source.Size()) throw EFormat(kTruncated);
  if (indexLen > kMaxBlock) throw EFormat(kHugeBlock);
  std::string index = source.Read(indexAt, indexLen);
  if (h.v2) {
    if (index.size() < 8) throw EFormat(kTruncated);
    // Bit 2 scrambles the index after its 8-byte type and checksum prefix, with the key derived
    // from the checksum bytes 4 to 8.
    if (h.encrypted & 2) {
      std::string body = index.substr(8);
      Unscramble(body, std::string_view(index).substr(4, 4));
      index.replace(8, std::string::npos, body);
    }
    index = OpenBlock(index, indexDecomp);
  }
  const TText text(h.encoding);
  const std::size_t unit = static_cast<std::size_t>(text.Unit());
  const std::size_t sizeWidth = h.v2 ? 2 : 1;
  const std::size_t terminator = h.v2 ? unit : 0;
  // Each block's entry takes at least this much of the index.
  const std::size_t least = w + 2 * (sizeWidth + terminator) + 2 * w;
  if (blockCount > index.size() / least) throw EFormat(kNotAdding);
  s.blocks.reserve(static_cast<std::size_t>(blockCount));
  std::size_t at = 0;
  std::uint64_t offset = blocksAt, entries = 0, keyBytes = 0;
  for (std::uint64_t b = 0; b < blockCount; ++b) {
    TKeyBlock k;
    k.entries = Be(index, at, w);
    at += w;
    for (int word = 0; word < 2; ++word) {
      const std::uint64_t units = Be(index, at, sizeWidth);
      at += sizeWidth;
      const std::uint64_t skip = units * unit + terminator;
      // The skip is checked against the bytes left before `at` advances, so an oversized key
      // length throws instead of running past the index.
      if (skip > index.size() - at) throw EFormat(kNotAdding);
      at += static_cast<std::size_t>(skip);
    }
    k.compSize = Be(index, at, w);
    k.decompSize = Be(index, at + w, w);
    at += 2 * w;
    k.offset = offset;
    // Blocks lie back to back from blocksAt, so each block's offset is blocksAt plus the
    // compressed sizes before it.
    offset = Add(offset, k.compSize);
    entries = Add(entries, k.entries);
    keyBytes = Add(keyBytes, k.decompSize);
    if (offset > s.end) throw EFormat(kNotAdding);
    CheckBlockSizes(k.compSize, k.decompSize);
    // Each key takes its record's offset and a terminator at least.
    if (k.entries > k.decompSize / (w + unit)) throw EFormat(kNotAdding);
    // Far more keys than any dictionary holds: the table of them would not fit.
    if (keyBytes > kMaxKeys || entries > kMaxEntries) throw EFormat(kHugeBlock);
    s.blocks.push_back(k);
  }
  // The blocks must fill the section exactly and their entry counts must add up to the head's
  // total.
  if (offset != s.end || entries != s.entries) throw EFormat(kNotAdding);
  return s;
}

// Each entry is a w-byte big-endian record offset followed by key text ending in one all-zero
// unit, searched in unit steps from the key's start. The key is passed as raw bytes in the
// dictionary's encoding. Keys reach the callback before the entry count is compared, so a mismatch
// is reported only after every key was delivered.
void ForEachKey(const TByteSource& source, const THeader& h, const TKeyBlock& block,
                const std::function<void(std::uint64_t, std::string_view)>& key) {
  const std::string bytes = OpenBlock(source.Read(block.offset, block.compSize), block.decompSize);
  const std::size_t w = h.v2 ? 8 : 4;
  const TText text(h.encoding);
  const std::size_t unit = static_cast<std::size_t>(text.Unit());
  const std::string_view all(bytes);
  std::size_t at = 0;
  std::uint64_t count = 0;
  while (at < all.size()) {
    const std::uint64_t record = Be(all, at, w);
    at += w;
    std::size_t end = at;
    while (true) {
      if (end + unit > all.size()) throw EFormat(kNotAdding);
      bool zero = true;
      for (std::size_t i = 0; i < unit; ++i) zero = zero && all[end + i] == '\0';
      if (zero) break;
      end += unit;
    }
    key(record, all.substr(at, end - at));
    at = end + unit;
    ++count;
  }
  if (count != block.entries) throw EFormat(kNotAdding);
}

// The head holds four w-byte fields; the second is not used here. The index must be exactly one
// pair of sizes per block. `start` is a block's first byte in the joined decompressed records, so
// sizes 100 and 50 give starts 0 and 100.
std::vector<TRecordBlock> ReadRecordIndex(const TByteSource& source, const THeader& h,
                                          std::uint64_t at) {
  const std::size_t w = h.v2 ? 8 : 4;
  const std::string head = source.Read(at, 4 * w);
  const std::uint64_t count = Be(head, 0, w);
  const std::uint64_t indexLen = Be(head, 2 * w, w);
  const std::uint64_t blocksLen = Be(head, 3 * w, w);
  if (count > indexLen / (2 * w) || indexLen != count * 2 * w) throw EFormat(kNotAdding);
  const std::uint64_t indexAt = at + 4 * w;
  const std::uint64_t blocksAt = Add(indexAt, indexLen);
  if (Add(blocksAt, blocksLen) > source.Size()) throw EFormat(kTruncated);
  const std::string index = source.Read(indexAt, indexLen);
  std::vector<TRecordBlock> blocks;
  blocks.reserve(static_cast<std::size_t>(count));
  std::uint64_t offset = blocksAt, start = 0;
  for (std::uint64_t i = 0; i < count; ++i) {
    TRecordBlock b;
    b.compSize = Be(index, static_cast<std::size_t>(i * 2 * w), w);
    b.decompSize = Be(index, static_cast<std::size_t>(i * 2 * w + w), w);
    CheckBlockSizes(b.compSize, b.decompSize);
    b.offset = offset;
    b.start = start;
    offset = Add(offset, b.compSize);
    start = Add(start, b.decompSize);
    blocks.push_back(b);
  }
  if (offset != blocksAt + blocksLen) throw EFormat(kNotAdding);
  return blocks;
}

// Copies up to size bytes, capped at kMaxBlock, of the joined decompressed records from `start`,
// crossing blocks as needed. The result is shorter when the blocks run out. upper_bound finds the
// first block starting after `start`, and stepping back gives the block that holds it: with starts
// 0 and 100, a start of 120 reads from offset 20 of the second block.
std::string ReadRecords(const TByteSource& source, const std::vector<TRecordBlock>& blocks,
                        std::uint64_t start, std::uint64_t size, TOpenedBlock& last,
                        std::uint64_t* budget) {
  size = std::min(size, kMaxBlock);
  auto it = std::upper_bound(blocks.begin(), blocks.end(), start,
                             [](std::uint64_t s, const TRecordBlock& b) { return s < b.start; });
  if (it == blocks.begin()) throw EFormat(kNotAdding);
  --it;
  std::string out;
  std::uint64_t at = start;
  while (out.size() < size && it != blocks.end()) {
    // The budget is charged only when a block is actually opened; reusing `last` costs nothing.
    if (last.start != it->start) {
      Spend(budget, it->compSize + it->decompSize);
      // Marks the cache empty first, so if Read or OpenBlock throws, no later call takes the old
      // bytes for this block.
      last.start = ~0ull;
      last.bytes = OpenBlock(source.Read(it->offset, it->compSize), it->decompSize);
      last.start = it->start;
    }
    const std::uint64_t from = at - it->start;
    if (from > last.bytes.size()) throw EFormat(kNotAdding);
    const std::uint64_t take = std::min<std::uint64_t>(last.bytes.size() - from, size - out.size());
    out.append(last.bytes, static_cast<std::size_t>(from), static_cast<std::size_t>(take));
    at += take;
    ++it;
  }
  return out;
}

// Replaces markers of one to four digits between backticks. Each known marker emits the previous
// style's closing text and then its own opening text, and the last style is closed at the end.
// With {1: ("<b>", "</b>")}, "a`1`b" becomes "a<b>b</b>".
std::string ApplyStyles(std::string_view text,
                        const std::map<int, std::pair<std::string, std::string>>& styles) {
  if (styles.empty()) return std::string(text);
  std::string out;
  const std::string* closing = nullptr;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t tick = text.find('`', i);
    if (tick == std::string_view::npos) break;
    std::size_t end = tick + 1;
    while (end < text.size() && end - tick <= 5 && text[end] >= '0' && text[end] <= '9') ++end;
    // A backtick not starting a well-formed marker is copied with the text before it, and scanning
    // resumes just after it.
    if (end == tick + 1 || end >= text.size() || text[end] != '`' || end - tick > 5) {
      out.append(text.substr(i, tick + 1 - i));
      i = tick + 1;
      continue;
    }
    const auto style = styles.find(std::stoi(std::string(text.substr(tick + 1, end - tick - 1))));
    // A number with no style is kept verbatim, backticks included.
    if (style == styles.end()) {
      out.append(text.substr(i, end + 1 - i));
      i = end + 1;
      continue;
    }
    out.append(text.substr(i, tick - i));
    if (closing) out += *closing;
    out += style->second.first;
    closing = &style->second.second;
    i = end + 1;
  }
  if (i < text.size()) out.append(text.substr(i));
  if (closing) out += *closing;
  return out;
}

}  // namespace userdict::mdict
