// Loaded into the program by the end-to-end tests (LD_PRELOAD), never shipped: writes every
// message box the program shows, as it shows it, one JSON line each, to the file named by
// QINGHE_E2E_BOXES. A box's text is not readable from outside the process on X11.
// With QINGHE_E2E_WINDOWS it also writes the window system Qt runs on and, for every window,
// its first paint after each show and each change of its title, with the time (the steady
// clock, in milliseconds): a Wayland compositor tells other programs nothing of our windows.
// With QINGHE_E2E_GRAB (a folder) each showing of the selection popup is kept as a picture.

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>
#include <QTextEdit>
#include <QTimer>
#include <QWidget>
#include <chrono>

namespace {

class TBoxProbe : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show) {
      if (auto* box = qobject_cast<QMessageBox*>(watched)) Write(*box);
    }
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr || !widget->isWindow() ||
        qEnvironmentVariableIsEmpty("QINGHE_E2E_WINDOWS")) {
      return false;
    }
    if (event->type() == QEvent::Show) {
      unpainted_.insert(widget);
      // What the popup says in its page (a sentence in place of an entry) is reported too.
      auto* page = widget->findChild<QTextEdit*>();
      if (page != nullptr && widget->objectName() == QLatin1String("SelectionPopup") &&
          !followed_.contains(page)) {
        followed_.insert(page);
        connect(page, &QTextEdit::textChanged, widget, [widget] { Report("text", *widget); });
      }
    } else if (event->type() == QEvent::Paint && unpainted_.remove(widget)) {
      // Reported once the paint is done, as it goes to the screen.
      QTimer::singleShot(0, widget, [widget] { Report("painted", *widget); });
      if (widget->objectName() == QLatin1String("SelectionPopup")) Grab(widget);
    } else if (event->type() == QEvent::WindowTitleChange) {
      Report("title", *widget);
    }
    return false;
  }

  static void Report(const char* what, const QWidget& window) {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    const QJsonObject line{
        {"event", what},
        {"title", window.windowTitle()},
        {"object", window.objectName()},
        {"visible", window.isVisible()},
        {"text", window.findChild<QTextEdit*>() != nullptr
                     ? window.findChild<QTextEdit*>()->toPlainText().left(200)
                     : QString()},
        {"geometry", QJsonArray{window.x(), window.y(), window.width(), window.height()}},
        {"t",
         static_cast<double>(std::chrono::duration_cast<std::chrono::microseconds>(now).count()) /
             1000.0},
    };
    Append("QINGHE_E2E_WINDOWS", line);
  }

 private:
  static void Append(const char* variable, const QJsonObject& line) {
    QFile file(qEnvironmentVariable(variable));
    if (file.open(QIODevice::Append)) {
      file.write(QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n');
    }
  }

  static void Grab(QWidget* popup) {
    const QString folder = qEnvironmentVariable("QINGHE_E2E_GRAB");
    if (folder.isEmpty()) return;
    // Once its page is in.
    QTimer::singleShot(600, popup, [popup, folder] {
      static int shown = 0;
      popup->grab().save(folder + QStringLiteral("/popup-%1.png").arg(++shown));
    });
  }

  QSet<QWidget*> unpainted_;
  QSet<QTextEdit*> followed_;

  static void Write(const QMessageBox& box) {
    QJsonArray buttons;
    for (QAbstractButton* b : box.buttons()) buttons.append(b->text());
    const QJsonObject line{
        {"title", box.windowTitle()},
        {"text", box.text()},
        {"icon", static_cast<int>(box.icon())},
        {"buttons", buttons},
        {"default", box.defaultButton() != nullptr ? box.defaultButton()->text() : QString()},
        {"escape", box.escapeButton() != nullptr ? box.escapeButton()->text() : QString()},
    };
    Append("QINGHE_E2E_BOXES", line);
  }
};

void InstallBoxProbe() {
  if (qEnvironmentVariableIsEmpty("QINGHE_E2E_BOXES")) return;
  QCoreApplication::instance()->installEventFilter(new TBoxProbe(QCoreApplication::instance()));
  if (!qEnvironmentVariableIsEmpty("QINGHE_E2E_WINDOWS")) {
    // Once the application object is made, its window system is known.
    QTimer::singleShot(0, [] {
      QFile file(qEnvironmentVariable("QINGHE_E2E_WINDOWS"));
      if (file.open(QIODevice::Append)) {
        file.write(QJsonDocument(QJsonObject{{"event", "platform"},
                                             {"name", QGuiApplication::platformName()}})
                       .toJson(QJsonDocument::Compact) +
                   '\n');
      }
    });
  }
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(InstallBoxProbe)
