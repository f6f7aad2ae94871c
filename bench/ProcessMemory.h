#pragma once

// What a process and the engine's processes under it hold, read from /proc: the resident set
// (VmRSS) and the proportional set (Pss, shared pages divided among their users), in MB, and
// the CPU time the scheduler gave them.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstring>
#include <vector>

namespace bench {

// A field of /proc/PID/status or smaps_rollup, in kB; 0 when missing.
inline long ProcField(const QString& file, const char* name) {
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : f.readAll().split('\n')) {
    if (line.startsWith(name))
      return line.mid(static_cast<qsizetype>(std::strlen(name)))
          .trimmed()
          .split(' ')
          .value(0)
          .toLong();
  }
  return 0;
}

inline double RssMb(const QString& pid) {
  return static_cast<double>(ProcField(QStringLiteral("/proc/%1/status").arg(pid), "VmRSS:")) /
         1024.0;
}

inline double PssMb(const QString& pid) {
  return static_cast<double>(ProcField(QStringLiteral("/proc/%1/smaps_rollup").arg(pid), "Pss:")) /
         1024.0;
}

// The private part of the resident set: the heaps, not the files mapped.
inline double AnonymousMb(const QString& pid) {
  return static_cast<double>(
             ProcField(QStringLiteral("/proc/%1/smaps_rollup").arg(pid), "Anonymous:")) /
         1024.0;
}

inline QString SelfPid() { return QString::number(QCoreApplication::applicationPid()); }

// This process first, then all its descendants (the engine's zygotes, renderers and
// utilities).
inline std::vector<QString> ProcessTree() {
  std::vector<QString> tree{SelfPid()};
  const QStringList pids =
      QDir(QStringLiteral("/proc")).entryList({QStringLiteral("[0-9]*")}, QDir::Dirs);
  for (bool grew = true; grew;) {
    grew = false;
    for (const QString& pid : pids) {
      if (std::find(tree.begin(), tree.end(), pid) != tree.end()) continue;
      const QString ppid =
          QString::number(ProcField(QStringLiteral("/proc/%1/status").arg(pid), "PPid:"));
      if (std::find(tree.begin(), tree.end(), ppid) != tree.end()) {
        tree.push_back(pid);
        grew = true;
      }
    }
  }
  return tree;
}

// What the engine calls a process (its --type=), "?" when it says nothing.
inline QString ProcessKind(const QString& pid) {
  QFile f(QStringLiteral("/proc/%1/cmdline").arg(pid));
  QString kind = QStringLiteral("?");
  if (f.open(QIODevice::ReadOnly)) {
    for (const QByteArray& arg : f.readAll().split('\0')) {
      if (arg.startsWith("--type=")) kind = QString::fromUtf8(arg.mid(7));
    }
  }
  return kind;
}

// Time on a CPU of the given processes, in ns (the scheduler's own count, not in ticks).
inline double CpuNs(const std::vector<QString>& pids) {
  double ns = 0;
  for (const QString& pid : pids) {
    QFile f(QStringLiteral("/proc/%1/schedstat").arg(pid));
    if (f.open(QIODevice::ReadOnly)) ns += f.readAll().split(' ').value(0).toDouble();
  }
  return ns;
}

}  // namespace bench
