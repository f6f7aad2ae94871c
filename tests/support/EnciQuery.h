#pragma once

// Runs the enci-query program the test was built with (ENCI_QUERY) and takes its output.

#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>
#include <string>

namespace testsupport {

struct TQueryOutcome {
  int exitCode;
  std::string out;
  std::string err;
};

inline TQueryOutcome RunEnciQuery(const QStringList& args) {
  QProcess p;
  p.start(QStringLiteral(ENCI_QUERY), args);
  EXPECT_TRUE(p.waitForFinished(30000));
  return {p.exitCode(), p.readAllStandardOutput().toStdString(),
          p.readAllStandardError().toStdString()};
}

}  // namespace testsupport
