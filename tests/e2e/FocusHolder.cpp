// The other program of the Wayland end-to-end tests: a native window that holds the focus
// while the dictionary watches the selection. Its title is its first argument. It says "ready"
// on standard output once shown and "active" or "inactive" as it gains or loses the focus; each
// line on its standard input is put into its box and selected (the primary selection), as a
// reader selects a word, and answered with "selected".

#include <unistd.h>

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QLineEdit>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdio>
#include <string>

namespace {

void Say(const char* line) {
  std::puts(line);
  std::fflush(stdout);
}

class THolder : public QLineEdit {
 protected:
  void changeEvent(QEvent* event) override {
    if (event->type() == QEvent::ActivationChange) Say(isActiveWindow() ? "active" : "inactive");
    QLineEdit::changeEvent(event);
  }
};

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  THolder window;
  window.setWindowTitle(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("reader"));
  window.setText(QStringLiteral("Children come across the bank."));
  window.resize(400, 80);
  window.show();
  QTimer::singleShot(0, [] { Say("ready"); });
  std::string line;
  QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
  QObject::connect(&input, &QSocketNotifier::activated, [&] {
    char c = 0;
    const ssize_t got = ::read(STDIN_FILENO, &c, 1);
    if (got <= 0) {
      input.setEnabled(false);
      return;
    }
    if (c != '\n') {
      line += c;
      return;
    }
    const QString text = QString::fromStdString(std::exchange(line, {}));
    window.setText(text);
    window.selectAll();
    QGuiApplication::clipboard()->setText(text, QClipboard::Selection);
    Say("selected");
  });
  return QApplication::exec();
}
