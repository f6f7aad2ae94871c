// A process that saves and removes words is killed at random moments: every change it
// reported as committed survives, and the file stays whole.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <random>
#include <set>
#include <string>

#include "store/UserData.h"
#include "tests/support/TempDir.h"

namespace {

constexpr int kKills = 50;

// The words after changes 0..last of the helper's sequence, applied to base.
std::set<std::string> After(std::set<std::string> base, const std::string& prefix, int last) {
  for (int i = 0; i <= last; ++i) {
    if (i % 3 == 2) {
      base.erase(prefix + std::to_string(i - 2));
    } else {
      base.insert(prefix + std::to_string(i));
    }
  }
  return base;
}

std::string IntegrityOf(const std::string& file) {
  sqlite3* db = nullptr;
  sqlite3_open(file.c_str(), &db);
  sqlite3_stmt* stmt = nullptr;
  std::string out = "no answer";
  if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr) == SQLITE_OK &&
      sqlite3_step(stmt) == SQLITE_ROW) {
    out = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return out;
}

TEST(UserDataCrashTest, EveryReportedChangeSurvivesSigkill) {
  testsupport::TempWorkDir dir;
  const std::string file = (dir.path() / "user.db").string();
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> delay(0, 150000);  // microseconds

  std::set<std::string> words;
  int kills = 0;
  int reported = 0;
  for (int round = 0; round < kKills; ++round) {
    const std::string prefix = "r" + std::to_string(round) + "-";
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::dup2(out[1], 1);
      ::close(out[0]);
      ::close(out[1]);
      ::execl(CRASH_HELPER, CRASH_HELPER, file.c_str(), prefix.c_str(), nullptr);
      ::_exit(127);
    }
    ::close(out[1]);
    std::string text;
    // Half the kills count from the start (opening, creating the file); the others from the
    // first change reported, so that they land among the commits however slow the start.
    if (round % 2 == 1) {
      pollfd ready{out[0], POLLIN, 0};
      if (::poll(&ready, 1, 20000) == 1) {
        char first[64];
        const ssize_t n = ::read(out[0], first, sizeof first);
        if (n > 0) text.append(first, static_cast<std::size_t>(n));
      }
      ::usleep(static_cast<useconds_t>(delay(random) / 3));
    } else {
      ::usleep(static_cast<useconds_t>(delay(random)));
    }
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the helper ended on its own, status " << status;
    ++kills;

    char buffer[4096];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, n);
    ::close(out[0]);
    // The last whole line is the last change reported; the one after may or may not be in.
    int last = -1;
    const std::size_t end = text.rfind('\n');
    if (end != std::string::npos) {
      const std::size_t start = text.rfind('\n', end - 1);
      last = std::stoi(text.substr(start == std::string::npos ? 0 : start + 1));
    }
    reported += last + 1;

    ASSERT_EQ(IntegrityOf(file), "ok") << "after kill " << kills;
    std::set<std::string> actual;
    try {
      store::TUserData data(file);
      for (const auto& w : data.Words()) actual.insert(w.word);
    } catch (const std::exception& e) {
      FAIL() << "after kill " << kills << ": " << e.what();
    }
    const auto committed = After(words, prefix, last);
    const auto oneMore = After(words, prefix, last + 1);
    ASSERT_TRUE(actual == committed || actual == oneMore)
        << "after kill " << kills << ", last reported change " << last;
    words = actual;
  }
  std::printf("%d kills, %d changes reported as committed, all found\n", kills, reported);
  EXPECT_EQ(kills, kKills);
  // The kills did land among the changes, not only before the first one.
  EXPECT_GT(reported, 0);
}

}  // namespace
