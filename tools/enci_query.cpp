// enci-query [--key] FILE SQL: runs one statement on a store file and prints the rows,
// tab-separated, one per line. Statement in and rows out are UTF-8; the store sees GBK.
// enci-query --suggest WORDINDEX TEXT: the headwords the window offers for a text that
// finds no row, one per line, in the order shown.
// enci-query --article FILE WORD: the articles of WORD in a user's dictionary (.mdx or .ifo)
// as the entry frame receives them, each after a line "==> HEADWORD <==".
// enci-query --resource FILE NAME: the bytes of one of its resources (.mdd, res/).
// Both exit 1 when there is none, 2 when the file is refused.
// enci-query --fulltext FOLDER QUERY [DICTIONARY...] [--all]: the full-text search over our
// dictionary in FOLDER and the user's dictionaries named (indexed into the cache first when
// they need it), one match a line: dictionary, headword, the matched text, tab-separated,
// best first; the first screen only unless --all. Messages go to standard error; exit 1
// when nothing is found.

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "fulltext/Library.h"
#include "search/Suggest.h"
#include "store/StoreTable.h"
#include "store/gob.h"
#include "userdict/UserDictionary.h"

namespace {

QByteArray GbkToUtf8(std::string_view gbk) {
  QStringDecoder decoder("GBK");
  const QString text =
      decoder.decode(QByteArrayView(gbk.data(), static_cast<qsizetype>(gbk.size())));
  return text.toUtf8();
}

void WriteBytes(std::FILE* out, const QByteArray& bytes) {
  std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), out);
}

int Usage() {
  std::fputs(
      "usage: enci-query [--key] FILE SQL\n       enci-query --suggest WORDINDEX TEXT\n"
      "       enci-query --article FILE WORD\n       enci-query --resource FILE NAME\n"
      "       enci-query --fulltext FOLDER QUERY [DICTIONARY...] [--all]\n",
      stderr);
  return 2;
}

int UserDictionary(bool article, const char* file, std::string_view what) {
  try {
    const auto dictionary = userdict::Open(std::filesystem::path(file));
    if (article) {
      const auto articles = dictionary->Articles(what);
      if (articles.empty()) return 1;
      for (const auto& a : articles) {
        std::fputs(("==> " + a.headword + " <==\n").c_str(), stdout);
        std::fwrite(a.html.data(), 1, a.html.size(), stdout);
        std::fputc('\n', stdout);
      }
    } else {
      const auto bytes = dictionary->Resource(what);
      if (!bytes) return 1;
      std::fwrite(bytes->data(), 1, bytes->size(), stdout);
    }
  } catch (const userdict::EUserDictionary& e) {
    std::string message = e.what();
    std::replace(message.begin(), message.end(), '\n', ' ');
    std::fputs((message + "\n").c_str(), stderr);
    return 2;
  }
  return std::fflush(stdout) == 0 ? 0 : 2;
}

// Tabs and line breaks inside a field would break the line's columns.
std::string Field(std::string s) {
  for (char& c : s)
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  return s;
}

int FullText(int argc, char** argv) {
  bool all = false;
  std::vector<std::string> args;
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--all") == 0)
      all = true;
    else
      args.emplace_back(argv[i]);
  }
  if (args.size() < 2) return Usage();
  fulltext::TLibrary library(args[0], fulltext::DefaultCacheFolder(), fulltext::kDefaultCacheBytes,
                             false);
  std::vector<std::filesystem::path> files(args.begin() + 2, args.end());
  library.SetDictionaries(files);
  library.Queue().Wait();
  for (const auto& f : files) {
    const auto status = library.Queue().Status(f);
    if (!status.message.empty()) std::fprintf(stderr, "%s\n", status.message.c_str());
    if (status.skipped)
      std::fprintf(stderr, "“%s”：%llu 个词条无法读取，未编入索引\n", f.string().c_str(),
                   static_cast<unsigned long long>(status.skipped));
  }
  const fulltext::TAnswer answer = library.Search(args[1], all ? 0 : fulltext::kFirstScreen);
  for (const auto& r : answer.results) {
    const std::string line =
        Field(r.dictionary) + '\t' + Field(r.headword) + '\t' + Field(r.text) + '\n';
    std::fwrite(line.data(), 1, line.size(), stdout);
  }
  if (!answer.message.empty()) std::fprintf(stderr, "%s\n", answer.message.c_str());
  if (std::fflush(stdout) != 0) return 2;
  return answer.results.empty() ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "--fulltext") == 0) return FullText(argc, argv);
  if (argc >= 2 &&
      (std::strcmp(argv[1], "--article") == 0 || std::strcmp(argv[1], "--resource") == 0)) {
    if (argc != 4) return Usage();
    return UserDictionary(std::strcmp(argv[1], "--article") == 0, argv[2], argv[3]);
  }
  int arg = 1;
  bool keyed = false;
  bool suggest = false;
  if (arg < argc && std::strcmp(argv[arg], "--suggest") == 0) {
    suggest = keyed = true;
    ++arg;
  }
  if (arg < argc && std::strcmp(argv[arg], "--key") == 0) {
    keyed = true;
    ++arg;
  }
  if (argc - arg != 2) return Usage();
  const std::string file = argv[arg];

  const QString sqlText = QString::fromUtf8(argv[arg + 1]);
  QStringEncoder encoder("GBK");
  if (!encoder.isValid()) {
    std::fputs("enci-query: no GBK codec available\n", stderr);
    return 2;
  }
  const QByteArray sqlGbk = encoder.encode(sqlText);
  if (encoder.hasError()) {
    std::fputs("enci-query: the statement holds a character GBK cannot represent\n", stderr);
    return 2;
  }

  try {
    TSQLiteDatabase db(file, keyed ? IndexStoreKey : nullptr);
    if (suggest) {
      const std::string text(sqlGbk.constData(), static_cast<std::size_t>(sqlGbk.size()));
      for (const auto& s : search::FindSuggestions(db, text)) {
        WriteBytes(stdout, GbkToUtf8(s));
        std::fputc('\n', stdout);
      }
      return std::fflush(stdout) == 0 ? 0 : 1;
    }
    const auto table =
        db.GetTable(std::string(sqlGbk.constData(), static_cast<std::size_t>(sqlGbk.size())));
    for (; !table->Eof(); table->Next()) {
      for (int i = 0; i < table->ColCount(); ++i) {
        if (i > 0) std::fputc('\t', stdout);
        WriteBytes(stdout, GbkToUtf8(table->FieldAsString(i)));
      }
      std::fputc('\n', stdout);
    }
  } catch (const ESQLiteException& e) {
    WriteBytes(stderr, GbkToUtf8(e.what()));
    std::fputc('\n', stderr);
    return 1;
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
