// Files made to hurt the readers: sizes and counts past what the file holds, an index that
// inflates without end, markup that would take quadratic time. Each is opened in a child
// process whose address space is limited to a little more than it has already, so a reader
// that allocates what a file claims dies there (or throws bad_alloc), and the test sees it.
// Under the sanitizers, which reserve terabytes of address space, the limit is left out and
// only the outcome is checked.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

#include "tests/support/TempDir.h"
#include "tests/userdict/MdictWriter.h"
#include "tests/userdict/StarDictWriter.h"
#include "userdict/References.h"
#include "userdict/StarDictFormat.h"
#include "userdict/UserDictionary.h"

#if defined(__SANITIZE_ADDRESS__)
#define QINGHE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QINGHE_ASAN 1
#endif
#endif

namespace {

using namespace userdict;
using namespace userdict::test;
namespace fs = std::filesystem;

enum class TOutcome { Refused, Read, OutOfMemory, Crashed };

std::string Name(TOutcome o) {
  switch (o) {
    case TOutcome::Refused:
      return "refused";
    case TOutcome::Read:
      return "read";
    case TOutcome::OutOfMemory:
      return "out of memory";
    case TOutcome::Crashed:
      return "crashed";
  }
  return "?";
}

// The process's address space now, in bytes (unused where the sanitizers leave out the limit).
[[maybe_unused]] std::uint64_t AddressSpace() {
  std::ifstream statm("/proc/self/statm");
  std::uint64_t pages = 0;
  statm >> pages;
  return pages * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

// Runs open in a child allowed extraMb more address space than it starts with.
TOutcome Limited(const std::function<void()>& open, std::uint64_t extraMb) {
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
#ifndef QINGHE_ASAN
    const rlimit limit{AddressSpace() + (extraMb << 20), AddressSpace() + (extraMb << 20)};
    ::setrlimit(RLIMIT_AS, &limit);
#else
    (void)extraMb;
#endif
    int code = 1;
    try {
      open();
    } catch (const EUserDictionary&) {
      code = 0;
    } catch (const std::bad_alloc&) {
      code = 2;
    } catch (...) {
      code = 3;
    }
    ::_exit(code);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status)) return TOutcome::Crashed;
  switch (WEXITSTATUS(status)) {
    case 0:
      return TOutcome::Refused;
    case 1:
      return TOutcome::Read;
    case 2:
      return TOutcome::OutOfMemory;
    default:
      return TOutcome::Crashed;
  }
}

// A gzip file of n zero bytes, written a MB at a time.
void GzipZeros(const fs::path& file, std::uint64_t n) {
  gzFile out = gzopen(file.c_str(), "wb1");
  const std::string zeros(1 << 20, '\0');
  for (std::uint64_t done = 0; done < n; done += zeros.size())
    gzwrite(out, zeros.data(),
            static_cast<unsigned>(std::min<std::uint64_t>(zeros.size(), n - done)));
  gzclose(out);
}

// Reads the articles of a few words: enough to reach every block a look-up would.
void OpenAndLookUp(const fs::path& file) {
  const auto d = Open(file);
  for (const char* word : {"a", "apple", "x"}) d->Articles(word);
}

TEST(Hostile, StarDictSizesAndCountsPastTheFileAreRefusedBeforeAllocating) {
  testsupport::TempWorkDir dir;
  const TStarDictEntry apple{"apple", {{'m', "a fruit"}}, {}};
  const struct {
    const char* name;
    std::function<fs::path()> write;
  } cases[] = {
      {"an .idx.gz inflating to 256 MB of zeros, no idxfilesize",
       [] {
         TStarDictOptions o;
         o.idxGz = true;
         o.extraIfo = "idxfilesize=0\n";  // as good as none
         const fs::path ifo = WriteStarDict("zeros", "d", {{"apple", {{'m', "x"}}, {}}}, o);
         GzipZeros("zeros/d.idx.gz", 256ull << 20);
         return ifo;
       }},
      {"an .idx.gz inflating past its idxfilesize",
       [] {
         TStarDictOptions o;
         o.idxGz = true;
         const fs::path ifo = WriteStarDict("past", "d", {{"apple", {{'m', "x"}}, {}}}, o);
         GzipZeros("past/d.idx.gz", 256ull << 20);
         return ifo;
       }},
      {"a wordcount of four billion over one word",
       [&] {
         TStarDictOptions o;
         o.extraIfo = "wordcount=4000000000\n";
         return WriteStarDict("count", "d", {apple}, o);
       }},
      {"a wordcount of one over 200,000 words",
       [&] {
         std::vector<TStarDictEntry> many;
         for (int i = 0; i < 200000; ++i)
           many.push_back({std::string("w").append(std::to_string(i)), {{'m', "x"}}, {}});
         TStarDictOptions o;
         o.extraIfo = "wordcount=1\n";
         return WriteStarDict("few", "d", many, o);
       }},
  };
  for (const auto& c : cases) {
    const fs::path ifo = c.write();
    EXPECT_EQ(Name(Limited([&] { OpenAndLookUp(ifo); }, 96)), Name(TOutcome::Refused)) << c.name;
  }
}

TEST(Hostile, MarkupThatWouldTakeQuadraticTimeComesOutBalanced) {
  const std::string strays(200000, 'x');
  std::string closing;
  for (int i = 0; i < 100000; ++i) closing += "</i>";
  std::string opened;
  for (int i = 0; i < 20000; ++i) opened += "<b>";
  const struct {
    const char* name;
    std::function<std::string()> run;
    std::function<bool(const std::string&)> right;
  } cases[] = {
      {"stray closing tags under many open ones (XDXF)",
       [&] { return stardict::XdxfToHtml(opened + closing + "w"); },
       [&](const std::string& html) {
         std::string want = opened + "w";
         for (int i = 0; i < 20000; ++i) want += "</b>";
         return html == want;
       }},
      {"stray closing tags under many open ones (Pango)",
       [&] { return stardict::PangoToHtml(opened + closing + "w</b>"); },
       [&](const std::string& html) {
         return html.find("w</b>") != std::string::npos && html.find("</i>") == std::string::npos;
       }},
      {"a run of '<' that is no tag",
       [&] { return stardict::XdxfToHtml(std::string(200000, '<') + ">"); },
       [](const std::string& html) { return html.size() == 200000 * 4 + 4; }},
      {"references without their ';'",
       [&] { return ResolveReferences(std::string(300000, '&') + "amp;"); },
       [](const std::string& text) { return text == std::string(300000, '&'); }},
      {"an entity name that never ends", [&] { return stardict::XdxfToHtml("&" + strays); },
       [&](const std::string& html) { return html == "&amp;" + strays; }},
  };
  for (const auto& c : cases) {
    // "refused" here: the output was wrong.
    EXPECT_EQ(Name(Limited(
                  [&] {
                    if (!c.right(c.run())) throw EUserDictionary("wrong output");
                  },
                  256)),
              Name(TOutcome::Read))
        << c.name;
  }
}

// An MDict file of version 1.2 (numbers of 4 bytes, the key index stored as it is) with one key
// block and one record block, its numbers then overwritten as a case says.
struct TMdict12 {
  std::string bytes;
  std::size_t keySection = 0;  // blockCount, entries, indexLen, blocksLen
  std::size_t blockIndex = 0;  // entries, first, last, compSize, decompSize
  std::size_t compSize = 0, decompSize = 0;
  std::size_t recordSection = 0;  // count, entries, indexLen, blocksLen, then compSize, decompSize
};

void PutBe32(std::string& s, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i)
    s[at + static_cast<std::size_t>(i)] = static_cast<char>(v >> (24 - 8 * i));
}
std::uint32_t GetBe32(const std::string& s, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i)
    v = v << 8 | static_cast<unsigned char>(s[at + static_cast<std::size_t>(i)]);
  return v;
}

TMdict12 Mdict12() {
  TMdictLayout layout;
  layout.version = "1.2";
  layout.pack = TPack::None;
  layout.keysPerBlock = 10;
  layout.recordBytesPerBlock = 1000;
  TMdict12 m;
  m.bytes = WriteMdict(layout, {{"a", "x"}, {"b", "y"}});
  m.keySection = 4 + GetBe32(m.bytes, 0) + 4;
  m.blockIndex = m.keySection + 16;
  // entries(4), 1 "a", 1 "b", compSize, decompSize
  m.compSize = m.blockIndex + 4 + 2 + 2;
  m.decompSize = m.compSize + 4;
  m.recordSection =
      m.keySection + 16 + GetBe32(m.bytes, m.keySection + 8) + GetBe32(m.bytes, m.keySection + 12);
  return m;
}

TEST(Hostile, MdictSizesAndCountsPastTheFileAreRefusedBeforeAllocating) {
  testsupport::TempWorkDir dir;
  {
    // The untouched file reads: the cases below change one number each.
    const TMdict12 m = Mdict12();
    WriteFile(dir.path() / "plain.mdx", m.bytes);
    ASSERT_EQ(Open(dir.path() / "plain.mdx")->Articles("b").at(0).html, "y");
  }
  const struct {
    const char* name;
    std::function<void(TMdict12&)> damage;
  } cases[] = {
      {"two billion keys in one block",
       [](TMdict12& m) {
         PutBe32(m.bytes, m.keySection + 4, 0x7FFFFFFF);
         PutBe32(m.bytes, m.blockIndex, 0x7FFFFFFF);
       }},
      {"a key block opening to 1 GiB",
       [](TMdict12& m) { PutBe32(m.bytes, m.decompSize, 0x40000000); }},
      {"a key block of 2 GiB on disk",
       [](TMdict12& m) { PutBe32(m.bytes, m.compSize, 0x7FFFFFF0); }},
      {"a record block opening to 1 GiB",
       [](TMdict12& m) { PutBe32(m.bytes, m.recordSection + 20, 0x40000000); }},
      {"a record block of 2 GiB on disk",
       [](TMdict12& m) { PutBe32(m.bytes, m.recordSection + 16, 0x7FFFFFF0); }},
      {"a million record blocks", [](TMdict12& m) { PutBe32(m.bytes, m.recordSection, 1000000); }},
  };
  for (const auto& c : cases) {
    TMdict12 m = Mdict12();
    c.damage(m);
    const fs::path mdx = dir.path() / "hostile.mdx";
    WriteFile(mdx, m.bytes);
    EXPECT_EQ(Name(Limited([&] { OpenAndLookUp(mdx); }, 96)), Name(TOutcome::Refused)) << c.name;
  }
}

// An MDict file of version 2.0 written here rather than by the tests' writer, fast at millions
// of keys: blocks keys each of count keys, every key `key` naming the one record "x".
std::string ManyKeys(std::size_t blocks, std::size_t count, const std::string& key) {
  const auto be = [](std::string& out, std::uint64_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out += static_cast<char>(v >> (8 * i) & 0xFF);
  };
  const auto pack = [&](const std::string& plain) {
    std::string out("\2\0\0\0", 4);
    be(out,
       adler32(adler32(0, nullptr, 0), reinterpret_cast<const Bytef*>(plain.data()),
               static_cast<uInt>(plain.size())),
       4);
    uLongf size = compressBound(static_cast<uLong>(plain.size()));
    std::string data(size, '\0');
    compress2(reinterpret_cast<Bytef*>(data.data()), &size,
              reinterpret_cast<const Bytef*>(plain.data()), static_cast<uLong>(plain.size()), 1);
    data.resize(size);
    return out + data;
  };
  // The header of a file of the writer's with no keys: all before its key section.
  std::string out = WriteMdict({}, {});
  out.resize(4 + GetBe32(out, 0) + 4);
  std::string plain;
  for (std::size_t i = 0; i < count; ++i) {
    be(plain, 0, 8);
    plain += key;
    plain += '\0';
  }
  const std::string block = pack(plain);
  std::string index;
  for (std::size_t b = 0; b < blocks; ++b) {
    be(index, count, 8);
    for (int end = 0; end < 2; ++end) {
      be(index, key.size(), 2);
      index += key;
      index += '\0';
    }
    be(index, block.size(), 8);
    be(index, plain.size(), 8);
  }
  const std::string packedIndex = pack(index);
  std::string numbers;
  be(numbers, blocks, 8);
  be(numbers, blocks * count, 8);
  be(numbers, index.size(), 8);
  be(numbers, packedIndex.size(), 8);
  be(numbers, block.size() * blocks, 8);
  out += numbers;
  be(out,
     adler32(adler32(0, nullptr, 0), reinterpret_cast<const Bytef*>(numbers.data()),
             static_cast<uInt>(numbers.size())),
     4);
  out += packedIndex;
  for (std::size_t b = 0; b < blocks; ++b) out += block;
  const std::string record = pack(std::string("x\0", 2));
  be(out, 1, 8);
  be(out, blocks * count, 8);
  be(out, 16, 8);
  be(out, record.size(), 8);
  be(out, record.size(), 8);
  be(out, 2, 8);
  return out + record;
}

TEST(Hostile, MdictKeysTakeMemoryInProportionAndPastABudgetAreRefused) {
  testsupport::TempWorkDir dir;
  // A million keys in a file of a few KB: read in bounded memory, and a look-up of them
  // stops at a bounded number.
  WriteFile(dir.path() / "million.mdx", ManyKeys(4, 250000, "a"));
  EXPECT_EQ(Name(Limited(
                [&] {
                  const auto d = Open(dir.path() / "million.mdx");
                  if (d->HeadwordCount() != 1000000 || d->Articles("A").size() != 1)
                    throw EUserDictionary("wrong");
                },
                96)),
            Name(TOutcome::Read));
  // Three million keys of 57 bytes: more than an index should take.
  WriteFile(dir.path() / "long.mdx", ManyKeys(6, 500000, std::string(57, 'k')));
  EXPECT_EQ(Name(Limited([&] { Open(dir.path() / "long.mdx"); }, 96)), Name(TOutcome::Refused));
  try {
    Open(dir.path() / "long.mdx");
    ADD_FAILURE() << "opened";
  } catch (const EUserDictionary& e) {
    EXPECT_NE(std::string(e.what()).find("词条太多（3000000 个）"), std::string::npos) << e.what();
  }
}

}  // namespace
