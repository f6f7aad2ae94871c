// The other program of the Wayland end-to-end tests: a native window that holds the focus
// while the dictionary watches the selection. Its title is its first argument; it says
// "ready" on standard output once shown.

#include <QApplication>
#include <QLineEdit>
#include <QTimer>
#include <cstdio>

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QLineEdit window;
  window.setWindowTitle(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("reader"));
  window.setText(QStringLiteral("Children come across the bank."));
  window.resize(400, 80);
  window.show();
  QTimer::singleShot(0, [] {
    std::puts("ready");
    std::fflush(stdout);
  });
  return QApplication::exec();
}
