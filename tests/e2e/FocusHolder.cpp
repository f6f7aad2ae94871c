// The other program of the Wayland end-to-end tests: a native window that holds the focus
// while the dictionary watches the selection. Its title is its first argument. It says "ready"
// on standard output once shown and "active" or "inactive" as it gains or loses the focus; each
// line on its standard input is put into its box and selected (the primary selection), as a
// reader selects a word, and answered with "selected". Given a text and a size in pixels after
// the title, it shows that text at the window's top left instead and says, once painted,
// "word X Y WIDTH HEIGHT TEXT" for each word: where it is drawn in the window.

#include <unistd.h>

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

namespace {

void Say(const char* line) {
  std::puts(line);
  std::fflush(stdout);
}

class THolder : public QLineEdit {
 public:
  // Run once after the first paint, which places the text.
  std::function<void()> afterPaint;

  void SayWords() {
    static const QRegularExpression kWord(QStringLiteral("\\S+"));
    for (auto words = kWord.globalMatch(text()); words.hasNext();) {
      const auto word = words.next();
      // The cursor's box is centred on the gap before the character.
      setCursorPosition(static_cast<int>(word.capturedStart()));
      const QRect start = cursorRect();
      setCursorPosition(static_cast<int>(word.capturedEnd()));
      const QRect end = cursorRect();
      const QString line = QStringLiteral("word %1 %2 %3 %4 %5")
                               .arg(start.center().x())
                               .arg(start.top())
                               .arg(end.center().x() - start.center().x())
                               .arg(start.height())
                               .arg(word.captured());
      Say(line.toUtf8().constData());
    }
    setCursorPosition(0);
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    QLineEdit::paintEvent(event);
    if (afterPaint) QTimer::singleShot(0, this, std::exchange(afterPaint, {}));
  }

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
  const bool drawn = argc > 3;
  window.setText(drawn ? QString::fromLocal8Bit(argv[2])
                       : QStringLiteral("Children come across the bank."));
  if (drawn) {
    QFont font = window.font();
    font.setPixelSize(std::atoi(argv[3]));
    window.setFont(font);
    // At the top: where the words are does not depend on the height the compositor gives.
    window.setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Room around the text, as on a page: a box around a word stays clear of the border.
    window.setTextMargins(40, 30, 40, 30);
    window.setReadOnly(true);
    // Wide enough that the line never scrolls.
    window.setCursorPosition(0);
    window.setMinimumWidth(window.fontMetrics().horizontalAdvance(window.text()) + 120);
  }
  window.resize(400, 80);
  window.show();
  if (drawn) {
    window.afterPaint = [&window] {
      window.SayWords();
      Say("ready");
    };
  } else {
    QTimer::singleShot(0, [] { Say("ready"); });
  }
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
