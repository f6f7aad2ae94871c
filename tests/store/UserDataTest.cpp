// The user's database: layout versions, files it must refuse and leave alone, failing writes
// and two writers.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "store/UserData.h"
#include "tests/support/TempDir.h"

namespace {

using store::TSavedWord;
using store::TUserData;
using testing::HasSubstr;

std::string ReadBytes(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// Runs SQL on the file through the library directly, as another program would.
void RawExec(const std::string& file, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
  const std::string message = error != nullptr ? error : "";
  sqlite3_free(error);
  sqlite3_close(db);
  ASSERT_EQ(rc, SQLITE_OK) << message;
}

std::string RawText(const std::string& file, const std::string& sql) {
  sqlite3* db = nullptr;
  sqlite3_open(file.c_str(), &db);
  sqlite3_stmt* stmt = nullptr;
  std::string out;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK &&
      sqlite3_step(stmt) == SQLITE_ROW) {
    out = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return out;
}

TSavedWord Word(const std::string& word, std::int64_t added = 1) {
  return {word, "[" + word + "]", "v. 去\nn. 尝试", "to move", "go home", "CET4 中考", added};
}

std::set<std::string> WordSet(TUserData& data) {
  std::set<std::string> out;
  for (const auto& w : data.Words()) out.insert(w.word);
  return out;
}

std::set<std::string> Listing(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    names.insert(e.path().filename());
  return names;
}

// Runs body in a child process and returns its exit code (-1 when it died of a signal).
template <typename F>
int InChild(F&& body) {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(body());
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Takes this process's right to write file, and folder too unless folderStaysWritable. Root
// may write anywhere, so it drops to an unprivileged user instead; false when it cannot.
bool LoseWriteAccess(const std::filesystem::path& folder, const std::string& file,
                     bool folderStaysWritable) {
  if (::geteuid() == 0) {
    ::chmod(folder.c_str(), folderStaysWritable ? 0777 : 0755);
    ::chmod(file.c_str(), 0644);
    return ::setgid(65534) == 0 && ::setuid(65534) == 0;
  }
  ::chmod(file.c_str(), 0444);
  if (!folderStaysWritable) ::chmod(folder.c_str(), 0555);
  return true;
}

class UserDataTest : public testing::Test {
 protected:
  testsupport::TempWorkDir dir_;
  std::string file_ = (dir_.path() / "user.db").string();
};

TEST_F(UserDataTest, NewFileHasTheCurrentLayoutInWalMode) {
  {
    TUserData data(file_);
    data.AddWord(Word("go", 5));
    data.AddWord(Word("学习", 7));
    const auto words = data.Words();
    ASSERT_EQ(words.size(), 2u);
    EXPECT_EQ(words[0].word, "学习");  // newest first, UTF-8 kept as it is
    EXPECT_EQ(words[1].chinese, "v. 去\nn. 尝试");
  }
  EXPECT_EQ(RawText(file_, "PRAGMA user_version"), "2");
  EXPECT_EQ(RawText(file_, "PRAGMA journal_mode"), "wal");
  EXPECT_EQ(RawText(file_, "PRAGMA encoding"), "UTF-8");
}

TEST_F(UserDataTest, SavingAgainKeepsTheFirstDateAndRefreshesTheCard) {
  TUserData data(file_);
  data.AddWord(Word("go", 5));
  TSavedWord again = Word("go", 9);
  again.phonetic = "[gəʊ]";
  data.AddWord(again);
  const auto words = data.Words();
  ASSERT_EQ(words.size(), 1u);
  EXPECT_EQ(words[0].added, 5);
  EXPECT_EQ(words[0].phonetic, "[gəʊ]");
}

TEST_F(UserDataTest, MigratesAVersionOneFile) {
  RawExec(file_,
          "CREATE TABLE words(word TEXT PRIMARY KEY, added INTEGER NOT NULL);"
          "CREATE TABLE history(word TEXT PRIMARY KEY, last INTEGER NOT NULL,"
          " count INTEGER NOT NULL);"
          "INSERT INTO words VALUES('go', 100);"
          "INSERT INTO history VALUES('went', 200, 3);"
          "PRAGMA user_version = 1;");
  {
    TUserData data(file_);
    auto words = data.Words();
    ASSERT_EQ(words.size(), 1u);
    EXPECT_EQ(words[0].word, "go");
    EXPECT_EQ(words[0].added, 100);
    EXPECT_EQ(words[0].phonetic, "");
    const auto history = data.History();
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].count, 3);
    data.RecordLookup("went", 300);
    EXPECT_EQ(data.History()[0].count, 4);
    data.AddWord(Word("child", 400));
    EXPECT_EQ(data.Words()[0].phonetic, "[child]");
  }
  EXPECT_EQ(RawText(file_, "PRAGMA user_version"), "2");
  // Opened again: nothing left to migrate, nothing lost.
  TUserData data(file_);
  EXPECT_EQ(WordSet(data), (std::set<std::string>{"go", "child"}));
}

// Files the program cannot take as its own are refused and left exactly as they were.
TEST_F(UserDataTest, RefusedFilesStayByteForByte) {
  {
    TUserData data(file_);
    for (int i = 0; i < 300; ++i) data.AddWord(Word("word" + std::to_string(i), i));
  }
  const std::string good = ReadBytes(file_);
  ASSERT_GT(good.size(), 8192u);
  std::string damaged = good;
  // Garbage over the pages after the first: the header still reads, the trees do not.
  for (std::size_t i = 1024; i < 8192; ++i) damaged[i] = static_cast<char>(0x5A);

  const struct {
    const char* name;
    std::string bytes;
    std::string sql;  // run on a valid file instead of writing bytes
    const char* reason;
  } cases[] = {
      {"not a database", std::string(5000, 'x'), "", "not a database"},
      {"damaged", damaged, "", ""},
      {"newer version", "", "CREATE TABLE words(word TEXT); PRAGMA user_version = 3;", "较新版本"},
      {"another program's", "", "CREATE TABLE notes(x TEXT);", "不是本程序"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(file_);
    if (c.sql.empty()) {
      WriteBytes(file_, c.bytes);
    } else {
      RawExec(file_, c.sql);
    }
    const std::string before = ReadBytes(file_);
    const auto names = Listing(dir_.path());
    try {
      TUserData data(file_);
      ADD_FAILURE() << "opened";
    } catch (const store::EUserDataError& e) {
      EXPECT_THAT(e.what(), HasSubstr(file_));
      EXPECT_THAT(e.what(), HasSubstr(c.reason));
    }
    EXPECT_EQ(ReadBytes(file_), before);
    EXPECT_EQ(Listing(dir_.path()), names);
  }
}

// A run killed while its last commits were still in the -wal, and a file refused at the next
// start: neither the file nor that -wal may change, not even when the refusing connection closes.
TEST_F(UserDataTest, RefusedFileKeepsTheLogAKilledRunLeft) {
  const std::string source = (dir_.path() / "source.db").string();
  sqlite3* writer = nullptr;
  ASSERT_EQ(sqlite3_open(source.c_str(), &writer), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(writer,
                         "PRAGMA journal_mode=WAL; CREATE TABLE words(word TEXT);"
                         " INSERT INTO words VALUES('go'); PRAGMA user_version = 3;",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  // Copied while the writer still holds its commits in the log, as a kill would leave them.
  std::filesystem::copy_file(source, file_);
  std::filesystem::copy_file(source + "-wal", file_ + "-wal");
  sqlite3_close(writer);
  for (const char* end : {"", "-wal", "-shm"}) std::filesystem::remove(source + end);
  const std::string file = ReadBytes(file_);
  const std::string log = ReadBytes(file_ + "-wal");
  ASSERT_FALSE(log.empty());

  EXPECT_THROW(TUserData data(file_), store::EUserDataError);
  EXPECT_EQ(ReadBytes(file_), file);
  ASSERT_TRUE(std::filesystem::exists(file_ + "-wal"));
  EXPECT_EQ(ReadBytes(file_ + "-wal"), log);
}

// A file the user may not write, in a folder they may: refused when it is opened, not at every
// save after it.
TEST_F(UserDataTest, FileTheUserCannotWriteIsRefusedAtOnce) {
  {
    TUserData data(file_);
    data.AddWord(Word("go", 1));
  }
  const std::string before = ReadBytes(file_);
  const int code = InChild([&] {
    if (!LoseWriteAccess(dir_.path(), file_, true)) return 77;
    try {
      TUserData data(file_);
      return 1;
    } catch (const store::EUserDataError& e) {
      const std::string message = e.what();
      return message.find(file_) != std::string::npos && message.find("只读") != std::string::npos
                 ? 0
                 : 2;
    }
  });
  ::chmod(dir_.path().c_str(), 0700);
  ::chmod(file_.c_str(), 0644);
  if (code == 77) GTEST_SKIP() << "cannot drop root privileges here";
  EXPECT_EQ(code, 0);
  EXPECT_EQ(ReadBytes(file_), before);
}

// The disk fills up (a file size limit stands in for it) while a word is saved: the save fails
// with a reason, and everything saved before is still there.
TEST_F(UserDataTest, FullDiskFailsTheSaveAndKeepsEarlierWords) {
  {
    TUserData data(file_);
    for (int i = 0; i < 20; ++i) data.AddWord(Word("word" + std::to_string(i), i));
  }
  const int code = InChild([&] {
    ::signal(SIGXFSZ, SIG_IGN);
    try {
      TUserData data(file_);
      const rlimit limit{16384, RLIM_INFINITY};
      ::setrlimit(RLIMIT_FSIZE, &limit);
      TSavedWord big = Word("big", 100);
      big.example = std::string(200000, 'e');
      try {
        data.AddWord(big);
        return 1;  // reported as saved
      } catch (const store::EUserDataError& e) {
        if (std::string(e.what()).find(file_) == std::string::npos) return 2;
      }
      return data.Contains("big") ? 3 : 0;
    } catch (...) {
      return 4;
    }
  });
  EXPECT_EQ(code, 0);
  TUserData data(file_);
  EXPECT_EQ(data.WordCount(), 20);
  EXPECT_FALSE(data.Contains("big"));
  EXPECT_EQ(RawText(file_, "PRAGMA integrity_check"), "ok");
}

// A folder the user may not write: no word is reported as saved and the file stays as it was.
// Root may write anywhere, so a root run drops to an unprivileged user for the attempt.
TEST_F(UserDataTest, ReadOnlyFolderSavesNothing) {
  {
    TUserData data(file_);
    data.AddWord(Word("go", 1));
  }
  const std::string before = ReadBytes(file_);
  const int code = InChild([&] {
    if (!LoseWriteAccess(dir_.path(), file_, false)) return 77;
    try {
      TUserData data(file_);
      data.AddWord(Word("new", 2));
      return 1;  // reported as saved
    } catch (const store::EUserDataError& e) {
      return std::string(e.what()).find(file_) != std::string::npos ? 0 : 2;
    }
  });
  ::chmod(dir_.path().c_str(), 0700);
  ::chmod(file_.c_str(), 0644);
  if (code == 77) GTEST_SKIP() << "cannot drop root privileges here";
  EXPECT_EQ(code, 0);
  EXPECT_EQ(ReadBytes(file_), before);
  TUserData data(file_);
  EXPECT_EQ(WordSet(data), std::set<std::string>{"go"});
}

TEST_F(UserDataTest, TwoConnectionsLoseNoUpdate) {
  TUserData a(file_);
  TUserData b(file_);
  a.AddWord(Word("go"));
  EXPECT_TRUE(b.Contains("go"));
  b.RemoveWords({"go"});
  EXPECT_FALSE(a.Contains("go"));

  constexpr int kEach = 100;
  std::thread other([&] {
    for (int i = 0; i < kEach; ++i) b.RecordLookup("go", i);
  });
  for (int i = 0; i < kEach; ++i) a.RecordLookup("go", i);
  other.join();
  const auto history = a.History();
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(history[0].count, 2 * kEach);
}

TEST_F(UserDataTest, RemovedWordsComeBackWithTheirDates) {
  TUserData data(file_);
  data.AddWord(Word("go", 1));
  data.AddWord(Word("child", 2));
  const auto saved = data.Words();
  data.RemoveWords({"go", "child"});
  EXPECT_EQ(data.WordCount(), 0);
  data.RestoreWords(saved);
  const auto back = data.Words();
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0].word, "child");
  EXPECT_EQ(back[1].added, 1);
  EXPECT_EQ(back[1].sense, "to move");
}

TEST_F(UserDataTest, HistoryKeepsTheNewestTenThousandWords) {
  { TUserData data(file_); }
  RawExec(file_,
          "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10000)"
          " INSERT INTO history SELECT 'w' || i, i, 1 FROM n;");
  TUserData data(file_);
  data.RecordLookup("new", 20000);
  const auto history = data.History();
  ASSERT_EQ(history.size(), static_cast<std::size_t>(TUserData::kHistoryLimit));
  EXPECT_EQ(history.front().word, "new");
  EXPECT_EQ(history.back().word, "w2");  // w1, the oldest, made room
}

TEST_F(UserDataTest, HistoryIsNewestFirstWithCountsAndClears) {
  TUserData data(file_);
  data.RecordLookup("go", 10);
  data.RecordLookup("went", 20);
  data.RecordLookup("go", 30);
  const auto history = data.History();
  ASSERT_EQ(history.size(), 2u);
  EXPECT_EQ(history[0].word, "go");
  EXPECT_EQ(history[0].count, 2);
  EXPECT_EQ(history[0].last, 30);
  data.ClearHistory();
  EXPECT_TRUE(data.History().empty());
}

}  // namespace
