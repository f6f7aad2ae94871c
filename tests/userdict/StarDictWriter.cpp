/*
 * Writes StarDict dictionaries and raw file bytes for the tests. WriteStarDict sorts the entries
 * with StarDictLess and appends each entry's fields to one .dict buffer, recording the entry's
 * offset and size in the .idx. Synonyms are tied to entries by their position after that sort. It
 * then writes the .ifo with counts and sizes taken from those buffers, compressing the .idx with
 * Gzip and the .dict with Dictzip when the options ask. Deflate and the big- and little-endian
 * writers underlie the gzip, dictzip and PNG output, and ReadFile and WriteFile move whole files.
 */
#include "tests/userdict/StarDictWriter.h"

#include <zlib.h>

#include <algorithm>
#include <fstream>
#include <stdexcept>

namespace userdict::test {

namespace {

// Compares byte by byte after folding ASCII A–Z to lowercase; when one string is a prefix of the
// other, the shorter comes first. "Apple" and "apple" compare equal here, and "app" comes before
// "apple".
int FoldCmp(std::string_view a, std::string_view b) {
  // Only ASCII letters fold: the UTF-8 bytes of a letter like É pass unchanged, so "CAFÉ" and
  // "café" stay different.
  const auto fold = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
    const int d = fold(static_cast<unsigned char>(a[i])) - fold(static_cast<unsigned char>(b[i]));
    if (d) return d;
  }
  // The second comparison yields 1 or 0 as a bool, so equal lengths give 0.
  return a.size() < b.size() ? -1 : a.size() > b.size();
}

// Low byte first: 0x1234 gives 0x34 then 0x12.
std::string Le16Bytes(unsigned n) {
  return {static_cast<char>(n & 0xff), static_cast<char>((n >> 8) & 0xff)};
}

// Low half first: 0x01020304 gives bytes 04 03 02 01, the byte order of the gzip trailer.
std::string Le32Bytes(std::uint32_t n) { return Le16Bytes(n & 0xffff) + Le16Bytes(n >> 16); }

// windowBits picks the wrapper: 16 + MAX_WBITS writes gzip, and MAX_WBITS writes a zlib stream, as
// a PNG IDAT chunk needs. The buffer holds deflateBound plus a margin, so a single Z_FINISH call
// must end the stream; any other result throws.
std::string Deflate(std::string_view data, int windowBits) {
  z_stream z{};
  if (deflateInit2(&z, 9, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("deflateInit2");
  std::string out(deflateBound(&z, data.size()) + 64, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  if (deflate(&z, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("deflate");
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// The length field counts the data only, while the CRC covers the type and the data, as a PNG
// chunk requires.
std::string PngChunk(std::string_view type, std::string_view data) {
  std::string body = std::string(type) + std::string(data);
  const auto crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
  return Be32Bytes(static_cast<std::uint32_t>(data.size())) + body +
         Be32Bytes(static_cast<std::uint32_t>(crc));
}

}  // namespace

// Folded order first and raw bytes only on a tie: "Apple" sorts before "apple" because 'A' is 0x41
// and 'a' is 0x61.
bool StarDictLess(std::string_view a, std::string_view b) {
  const int d = FoldCmp(a, b);
  return d != 0 ? d < 0 : a < b;
}

// Big-endian, the byte order of StarDict's offsets, sizes and synonym indexes.
std::string Be32Bytes(std::uint32_t n) {
  return {static_cast<char>(n >> 24), static_cast<char>((n >> 16) & 0xff),
          static_cast<char>((n >> 8) & 0xff), static_cast<char>(n & 0xff)};
}

std::string Gzip(std::string_view data) { return Deflate(data, 16 + MAX_WBITS); }

// Builds one gzip member by hand around raw deflate data (-15 window bits, no wrapper). An "RA"
// extra field lists each chunk's compressed size, so a reader can find and inflate any chunk
// alone.
std::string Dictzip(std::string_view data, std::uint16_t chunkLength) {
  z_stream z{};
  if (deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("deflateInit2");
  std::string body;
  std::vector<unsigned> sizes;
  // The chunk count rounds up: 100 bytes at 37 per chunk give (100 + 36) / 37 = 3 chunks of 37, 37
  // and 26 bytes.
  const std::size_t count = (data.size() + chunkLength - 1) / chunkLength;
  // Empty data gives a count of 0, yet the loop still runs once so that Z_FINISH ends the stream;
  // that pass adds no chunk to the table.
  for (std::size_t i = 0; i < std::max<std::size_t>(count, 1); ++i) {
    // The start is clipped to the data's size, so the empty pass does not throw.
    const std::string_view chunk = data.substr(std::min(data.size(), i * chunkLength), chunkLength);
    std::string out(deflateBound(&z, chunk.size()) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(chunk.data()));
    z.avail_in = static_cast<uInt>(chunk.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    // Each chunk flushed in full, so that it inflates without the ones before.
    deflate(&z, i + 1 >= count ? Z_FINISH : Z_FULL_FLUSH);
    // The part of avail_out left unused tells how many bytes this chunk produced.
    out.resize(out.size() - z.avail_out);
    body += out;
    // Skips the empty pass, so the table holds exactly count sizes.
    if (i < count) sizes.push_back(static_cast<unsigned>(out.size()));
  }
  deflateEnd(&z);
  // The table holds version 1, the chunk length, the chunk count, then each compressed size, all
  // 16-bit little-endian.
  std::string ra = Le16Bytes(1) + Le16Bytes(chunkLength) + Le16Bytes(static_cast<unsigned>(sizes.size()));
  for (const auto s : sizes) ra += Le16Bytes(s);
  const std::string extra = "RA" + Le16Bytes(static_cast<unsigned>(ra.size())) + ra;
  // Flag byte 0x0c sets FEXTRA (4) and FNAME (8).
  std::string out = "\x1f\x8b\x08\x0c";  // deflate; an extra field and a name
  // A zero modification time, the extra-flags and OS bytes, then XLEN. The fixed header thus ends
  // at byte 10, putting the table's version at byte 16.
  out += std::string(4, '\0') + "\x02\x03" + Le16Bytes(static_cast<unsigned>(extra.size())) + extra;
  out += std::string("fixture.dict") + '\0';
  out += body;
  // The trailer is the CRC-32 and the length of the uncompressed data, both little-endian, which
  // gzip readers check.
  out += Le32Bytes(static_cast<std::uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size()))));
  out += Le32Bytes(static_cast<std::uint32_t>(data.size()));
  return out;
}

// Width and height 1, bit depth 8, colour type 2 (RGB). The pixel row is filter byte 0, then red,
// green 0x40 and blue 0x80, so two red values give two different files.
std::string TinyPng(unsigned char red) {
  const std::string ihdr = Be32Bytes(1) + Be32Bytes(1) + std::string("\x08\x02\x00\x00\x00", 5);
  const std::string pixels = std::string(1, '\0') + static_cast<char>(red) + "\x40\x80";
  return "\x89PNG\r\n\x1a\n" + PngChunk("IHDR", ihdr) + PngChunk("IDAT", Deflate(pixels, MAX_WBITS)) +
         PngChunk("IEND", "");
}

// A file that cannot be opened reads as an empty string.
std::string ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::filesystem::path& file, std::string_view bytes) {
  // Creates missing folders, so a resource name like img/dot.png gets its subfolder.
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Checked after the write, so a failed open or a failed write both throw.
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

std::filesystem::path WriteStarDict(const std::filesystem::path& folder, const std::string& name,
                                    std::vector<TStarDictEntry> entries,
                                    const TStarDictOptions& options) {
  // The sort is stable, so entries with equal headwords, such as two "bank" entries, keep the
  // order they were given in.
  std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
    return StarDictLess(a.headword, b.headword);
  });
  const std::string& sts = options.sametypesequence;
  std::string dict, idx;
  std::vector<std::pair<std::string, std::uint32_t>> synonyms;
  for (std::size_t e = 0; e < entries.size(); ++e) {
    const auto& entry = entries[e];
    // Where this entry's article starts in the uncompressed .dict.
    const std::size_t offset = dict.size();
    for (std::size_t i = 0; i < entry.fields.size(); ++i) {
      const auto& [type, data] = entry.fields[i];
      // Uppercase types hold binary data preceded by a 32-bit size; lowercase types hold text
      // ended by a NUL.
      const bool upper = type >= 'A' && type <= 'Z';
      // Without sametypesequence, each field begins with its type byte.
      if (sts.empty()) {
        dict += type;
        dict += upper ? Be32Bytes(static_cast<std::uint32_t>(data.size())) + data : data + '\0';
      } else {
        // With sametypesequence, the types are left out and the last field gets neither a size nor
        // a NUL: its end follows from the entry size in the .idx.
        const bool last = i + 1 == entry.fields.size();
        if (upper && !last) dict += Be32Bytes(static_cast<std::uint32_t>(data.size()));
        dict += data;
        if (!upper && !last) dict += '\0';
      }
    }
    idx += entry.headword + '\0';
    // A 64-bit offset is written as a zero high word followed by the 32-bit low word.
    if (options.offsets64) idx += Be32Bytes(0) + Be32Bytes(static_cast<std::uint32_t>(offset));
    else idx += Be32Bytes(static_cast<std::uint32_t>(offset));
    // The size is the number of bytes this entry added to the .dict.
    idx += Be32Bytes(static_cast<std::uint32_t>(dict.size() - offset));
    // e is the entry's position after sorting, which is its position in the .idx, the number the
    // .syn refers to.
    for (const auto& s : entry.synonyms) synonyms.emplace_back(s, static_cast<std::uint32_t>(e));
  }
  std::stable_sort(synonyms.begin(), synonyms.end(),
                   [](const auto& a, const auto& b) { return StarDictLess(a.first, b.first); });

  const std::filesystem::path base = folder / name;
  // idxfilesize is the uncompressed .idx size, even when the .idx is stored gzipped.
  std::string ifo = "StarDict's dict ifo file\nversion=" + options.version +
                    "\nbookname=" + options.bookname +
                    "\nwordcount=" + std::to_string(entries.size()) +
                    "\nidxfilesize=" + std::to_string(idx.size()) + "\n";
  if (options.offsets64) ifo += "idxoffsetbits=64\n";
  if (!synonyms.empty()) ifo += "synwordcount=" + std::to_string(synonyms.size()) + "\n";
  if (!sts.empty()) ifo += "sametypesequence=" + sts + "\n";
  // extraIfo is appended unchecked, so tests can add or repeat keys.
  ifo += options.extraIfo;
  WriteFile(base.string() + ".ifo", ifo);
  if (options.idxGz) WriteFile(base.string() + ".idx.gz", Gzip(idx));
  else WriteFile(base.string() + ".idx", idx);
  if (options.dictDz) WriteFile(base.string() + ".dict.dz", Dictzip(dict, options.chunkLength));
  else WriteFile(base.string() + ".dict", dict);
  if (!synonyms.empty()) {
    std::string syn;
    for (const auto& [word, index] : synonyms) syn += word + '\0' + Be32Bytes(index);
    WriteFile(base.string() + ".syn", syn);
  }
  // Resources go under folder/res, whatever the dictionary's name.
  for (const auto& [resource, bytes] : options.resources) WriteFile(folder / "res" / resource, bytes);
  return base.string() + ".ifo";
}

}  // namespace userdict::test
