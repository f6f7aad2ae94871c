/*
 * Builds MDict file bytes for the tests. The output is a UTF-16 XML header with its length and
 * checksum, then a key section whose index gives each key block's count, first and last key and
 * sizes, then the key blocks, and last the record section with its block index and blocks.
 * WriteMdict lays out the records first, because the key blocks store each record's offset. Every
 * block goes through Pack, and the 2.0 key index may also go through Scramble. Numbers are 8 bytes
 * wide in 2.0 and 4 in 1.2.
 */
#include "tests/userdict/MdictWriter.h"

#include <cryptopp/ripemd.h>
#include <lzo/lzo1x.h>
#include <zlib.h>

#include <QString>
#include <QStringEncoder>
#include <fstream>
#include <stdexcept>

namespace userdict::test {

namespace {

// Appends the low `bytes` bytes of v, most significant first; with bytes = 2, 0x1234 gives 0x12
// then 0x34.
void Be(std::string& out, std::uint64_t v, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out += static_cast<char>(v >> (8 * i) & 0xFF);
}

std::uint32_t Adler(const std::string& s) {
  return static_cast<std::uint32_t>(adler32(adler32(0, nullptr, 0),
                                            reinterpret_cast<const Bytef*>(s.data()),
                                            static_cast<uInt>(s.size())));
}

std::string Encode(const std::string& utf8, const std::string& encoding) {
  if (encoding == "UTF-8") return utf8;
  // "UTF-16" here means little-endian; other names go to Qt, and one it does not know throws.
  QStringEncoder encoder(encoding == "UTF-16" ? "UTF-16LE" : encoding.c_str());
  if (!encoder.isValid()) throw std::runtime_error("no encoder for " + encoding);
  const QByteArray bytes = encoder(QString::fromStdString(utf8));
  return bytes.toStdString();
}

// type, checksum of the plain bytes, data.
std::string Pack(const std::string& plain, TPack pack) {
  std::string out;
  const std::uint32_t type = static_cast<std::uint32_t>(pack);
  // The type goes first in little-endian order, while the checksum after it is big-endian.
  for (int i = 0; i < 4; ++i) out += static_cast<char>(type >> (8 * i) & 0xFF);
  Be(out, Adler(plain), 4);
  if (pack == TPack::None) return out + plain;
  if (pack == TPack::Zlib) {
    // compressBound leaves room for any input; size is then cut back to what compress2 wrote at
    // level 9.
    uLongf size = compressBound(static_cast<uLong>(plain.size()));
    std::string data(size, '\0');
    compress2(reinterpret_cast<Bytef*>(data.data()), &size,
              reinterpret_cast<const Bytef*>(plain.data()), static_cast<uLong>(plain.size()), 9);
    data.resize(size);
    return out + data;
  }
  if (lzo_init() != LZO_E_OK) throw std::runtime_error("lzo_init");
  std::string work(LZO1X_1_MEM_COMPRESS, '\0');
  // Sized for LZO1X's worst-case growth on incompressible input.
  std::string data(plain.size() + plain.size() / 16 + 64 + 3, '\0');
  lzo_uint size = data.size();
  lzo1x_1_compress(reinterpret_cast<const unsigned char*>(plain.data()), plain.size(),
                   reinterpret_cast<unsigned char*>(data.data()), &size, work.data());
  data.resize(size);
  return out + data;
}

// The key is the RIPEMD-128 digest of the block's four checksum bytes followed by four fixed
// bytes. Each byte after the 8-byte type and checksum is XORed with its position, a key byte and
// the previous scrambled byte, then has its two halves swapped. The type and checksum stay
// readable.
void Scramble(std::string& block) {
  std::string seed = block.substr(4, 4) + std::string("\x95\x36\x00\x00", 4);
  unsigned char key[CryptoPP::RIPEMD128::DIGESTSIZE];
  CryptoPP::RIPEMD128().CalculateDigest(key, reinterpret_cast<const unsigned char*>(seed.data()),
                                        seed.size());
  unsigned char previous = 0x36;
  for (std::size_t i = 8; i < block.size(); ++i) {
    const std::size_t j = i - 8;
    const auto mixed =
        static_cast<unsigned char>(static_cast<unsigned char>(block[i]) ^
                                   static_cast<unsigned char>(j) ^ key[j % sizeof key] ^ previous);
    block[i] = static_cast<char>(static_cast<unsigned char>(mixed >> 4 | mixed << 4));
    previous = static_cast<unsigned char>(block[i]);
  }
}

// Escapes the characters that would break a double-quoted XML attribute value.
std::string Escape(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '&')
      out += "&amp;";
    else if (c == '<')
      out += "&lt;";
    else if (c == '>')
      out += "&gt;";
    else if (c == '"')
      out += "&quot;";
    else
      out += c;
  }
  return out;
}

}  // namespace

std::string WriteMdict(const TMdictLayout& layout, const std::vector<TMdictEntry>& entries) {
  // A plain string comparison: "1.2" gives the 1.2 layout, while "2.0" or "3.0" give the 2.0 one.
  const bool v2 = layout.version >= "2.0";
  const int w = v2 ? 8 : 4;
  // .mdd keys are always UTF-16, and .mdd records stay raw bytes.
  const std::string encoding = layout.mdd ? "UTF-16" : layout.encoding;
  const std::size_t unit = encoding == "UTF-16" ? 2 : 1;
  const std::string terminator(unit, '\0');

  std::string xml = layout.mdd ? "<Library_Data" : "<Dictionary";
  xml += " GeneratedByEngineVersion=\"" + layout.version + "\" RequiredEngineVersion=\"" +
         layout.version + "\" Encrypted=\"" + std::to_string(layout.encrypted) + "\"";
  if (!layout.mdd) xml += " Encoding=\"" + layout.encoding + "\" Format=\"Html\"";
  xml += " CreationDate=\"2026-12-13\" Compact=\"" +
         std::string(layout.styleSheet.empty() ? "No" : "Yes") + "\" Compat=\"" +
         std::string(layout.styleSheet.empty() ? "No" : "Yes") + "\" KeyCaseSensitive=\"" +
         std::string(layout.caseSensitive ? "Yes" : "No") + "\" Description=\"" +
         Escape(layout.description) + "\" Title=\"" + Escape(layout.title) +
         "\" DataSourceFormat=\"106\" StyleSheet=\"" + Escape(layout.styleSheet) + "\" " +
         layout.attributes + "/>\r\n";
  // The XML in UTF-16 plus a two-byte zero end, preceded by its byte length and followed by its
  // Adler-32 in little-endian order.
  std::string header = Encode(xml, "UTF-16") + std::string(2, '\0');

  std::string out;
  Be(out, header.size(), 4);
  out += header;
  const std::uint32_t headerSum = Adler(header);
  for (int i = 0; i < 4; ++i) out += static_cast<char>(headerSum >> (8 * i) & 0xFF);

  // Records, one after another, and where each starts.
  std::vector<std::string> records;
  std::vector<std::uint64_t> starts;
  std::uint64_t at = 0;
  for (const TMdictEntry& e : entries) {
    // .mdx records end with a zero of the text's unit width. starts holds each record's offset in
    // the records laid end to end, which the key blocks need.
    std::string r = layout.mdd ? e.record : Encode(e.record, encoding) + terminator;
    starts.push_back(at);
    at += r.size();
    records.push_back(std::move(r));
  }

  // Key blocks and their index.
  std::string index, keyBlocks;
  std::uint64_t blockCount = 0;
  // With three keys per block, nine entries make three blocks. Each index entry holds the key
  // count and the first and last keys, each with its length in units (2 bytes in 2.0, 1 in 1.2). A
  // terminator follows the key only in 2.0. The packed and plain sizes come last.
  for (std::size_t first = 0; first < entries.size(); first += layout.keysPerBlock) {
    const std::size_t end = std::min(entries.size(), first + layout.keysPerBlock);
    std::string plain;
    for (std::size_t i = first; i < end; ++i) {
      Be(plain, starts[i], w);
      plain += Encode(entries[i].key, encoding) + terminator;
    }
    const std::string packed = Pack(plain, layout.pack);
    Be(index, end - first, w);
    for (const std::size_t i : {first, end - 1}) {
      const std::string key = Encode(entries[i].key, encoding);
      Be(index, key.size() / unit, v2 ? 2 : 1);
      index += key;
      if (v2) index += terminator;
    }
    Be(index, packed.size(), w);
    Be(index, plain.size(), w);
    keyBlocks += packed;
    ++blockCount;
  }
  std::string keySection;
  // 2.0 writes five 8-byte counts and sizes, their Adler-32, then the packed index; 1.2 writes
  // four 4-byte numbers and the index as it is.
  if (v2) {
    // Readers expect the 2.0 key index in zlib whatever the blocks use.
    std::string packedIndex = Pack(index, TPack::Zlib);
    // Only the bit of value 2 scrambles, after packing, so the checksum inside is still that of
    // the plain index.
    if (layout.encrypted & 2) Scramble(packedIndex);
    std::string numbers;
    Be(numbers, blockCount, 8);
    Be(numbers, entries.size(), 8);
    Be(numbers, index.size(), 8);
    Be(numbers, packedIndex.size(), 8);
    Be(numbers, keyBlocks.size(), 8);
    keySection = numbers;
    Be(keySection, Adler(numbers), 4);
    keySection += packedIndex;
  } else {
    Be(keySection, blockCount, 4);
    Be(keySection, entries.size(), 4);
    Be(keySection, index.size(), 4);
    Be(keySection, keyBlocks.size(), 4);
    keySection += index;
  }
  out += keySection + keyBlocks;

  // Record blocks: whole records, about recordBytesPerBlock each.
  std::string recordIndex, recordBlocks;
  std::uint64_t recordBlockCount = 0;
  std::string plain;
  auto flush = [&] {
    if (plain.empty()) return;
    const std::string packed = Pack(plain, layout.pack);
    Be(recordIndex, packed.size(), w);
    Be(recordIndex, plain.size(), w);
    recordBlocks += packed;
    ++recordBlockCount;
    plain.clear();
  };
  // Records are never split: each is added whole and the block closes once it reaches the limit.
  // With 48 bytes, records of 20, 20 and 30 close a 70-byte block.
  for (const std::string& r : records) {
    plain += r;
    if (plain.size() >= layout.recordBytesPerBlock) flush();
  }
  flush();
  Be(out, recordBlockCount, w);
  Be(out, entries.size(), w);
  Be(out, recordIndex.size(), w);
  Be(out, recordBlocks.size(), w);
  return out + recordIndex + recordBlocks;
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  // Creates missing folders and replaces any file already there; a failed open or write throws.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace userdict::test
