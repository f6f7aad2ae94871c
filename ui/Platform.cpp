#include "ui/Platform.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

#include "ui/Gbk.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace ui {

void KeepFreedMemory() {
#ifdef __GLIBC__
  // Fixed values also turn off the library's own adjusting of both. Blocks below the mapping
  // threshold come from the heap and are reused; the heap is trimmed only beyond the trim
  // threshold, well above the few tens of megabytes the program holds.
  mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 128 * 1024 * 1024);
#endif
}

namespace {

// A message box that places itself in the middle of the screen once its size is known.
class TCentredMessageBox : public QMessageBox {
 public:
  using QMessageBox::QMessageBox;

 protected:
  void showEvent(QShowEvent* event) override {
    QMessageBox::showEvent(event);
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    QRect frame = frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
  }
};

struct TDialogLook {
  const char* caption;
  QMessageBox::Icon icon;
};

TDialogLook LookOf(DialogType type) {
  switch (type) {
    case DialogType::Warning:
      return {"警告", QMessageBox::Warning};
    case DialogType::Error:
      return {"错误", QMessageBox::Critical};
    case DialogType::Information:
      return {"提示", QMessageBox::Information};
    case DialogType::Confirmation:
      return {"确认", QMessageBox::Question};
  }
  return {"", QMessageBox::NoIcon};
}

}  // namespace

int TQtDialogs::MessageDlg(const std::string& text, DialogType type, DialogButtons buttons) {
  const TDialogLook look = LookOf(type);
  TCentredMessageBox box(look.icon, QString::fromUtf8(look.caption), FromGbk(text));
  box.setTextFormat(Qt::PlainText);
  if (buttons == DialogButtons::YesNo) {
    QPushButton* yes = box.addButton(QStringLiteral("是(&Y)"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QStringLiteral("否(&N)"), QMessageBox::NoRole);
    box.setDefaultButton(yes);
    box.setEscapeButton(no);
    box.exec();
    // The close box counts as the Esc button.
    return box.clickedButton() == yes ? mrYes : mrNo;
  }
  QPushButton* ok = box.addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
  box.setDefaultButton(ok);
  box.setEscapeButton(ok);
  box.exec();
  return mrOK;
}

void TQtDialogs::ErrorBox(const std::string& caption, const std::string& text) {
  TCentredMessageBox box(QMessageBox::Critical, FromGbk(caption), FromGbk(text));
  box.setTextFormat(Qt::PlainText);
  QPushButton* ok = box.addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
  box.setDefaultButton(ok);
  box.setEscapeButton(ok);
  box.exec();
}

TApplicationEvents::TApplicationEvents(QObject* parent) : QObject(parent) {
  QCoreApplication::instance()->installEventFilter(this);
}

TApplicationEvents::~TApplicationEvents() {
  if (QCoreApplication::instance() != nullptr) {
    QCoreApplication::instance()->removeEventFilter(this);
  }
}

bool TApplicationEvents::eventFilter(QObject* watched, QEvent* event) {
  if (OnMessage && watched->isWidgetType()) return OnMessage(watched, event);
  return false;
}

}  // namespace ui
