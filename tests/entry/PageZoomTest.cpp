// The entry pages' zoom through the real view: keys and Ctrl+wheel over the view, the window's
// keys, the steps and their ends, and the setting written and read back.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QSettings>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <filesystem>
#include <string>

#include "tests/support/TempDir.h"
#include "ui/EmbeddedWB.h"
#include "ui/Files.h"
#include "ui/Gbk.h"
#include "ui/PageZoom.h"

namespace {

namespace fs = std::filesystem;

class PageZoom : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory("html");
    ui::WriteFileBytes("html/encd.css", ".word{font-size:16pt; margin-left:10px}");
    ui::WriteFileBytes(
        "html/1.html",
        "<html><head><link href=\"./encd.css\" rel=\"stylesheet\" type=\"text/css\"></head><body>"
        "<p class=\"word\">apple</p><p>plain</p></body></html>");
    settings = QString::fromStdString((dir.path() / "settings.ini").string());
    auto* layout = new QVBoxLayout(&window);
    edit = new QLineEdit(&window);
    layout->addWidget(edit);
    view = new ui::TEmbeddedWB(&window);
    layout->addWidget(view);
    QFont page;
    page.setPointSizeF(10.0);
    view->SetPageFont(page);
    view->Navigate(ui::LocalPathToGbk((dir.path() / "html" / "1.html").string()));
    window.resize(400, 300);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  }
  // Point sizes of the styled headword and of unstyled text as the view lays them out.
  std::pair<double, double> Sizes() const {
    const auto size = [this](const char* text) {
      const QTextCursor at = view->document()->find(QString::fromLatin1(text));
      return at.charFormat().font().resolve(view->document()->defaultFont()).pointSizeF();
    };
    return {size("apple"), size("plain")};
  }
  void CtrlWheel(int angle) {
    QWidget* target = view->viewport();
    const QPointF at(target->width() / 2.0, target->height() / 2.0);
    QWheelEvent wheel(at, target->mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton,
                      Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &wheel);
  }
  int Remembered() const {
    return QSettings(settings, QSettings::IniFormat).value(QStringLiteral("view/zoom")).toInt();
  }

  testsupport::TempWorkDir dir;
  QString settings;
  QWidget window;
  QLineEdit* edit = nullptr;
  ui::TEmbeddedWB* view = nullptr;
};

TEST_F(PageZoom, KeysAndCtrlWheelOverTheViewStepTheZoomWhichIsRemembered) {
  ui::TPageZoom zoom(settings);
  ASSERT_EQ(zoom.Percent(), 100);
  view->FollowZoom(&zoom);
  EXPECT_EQ(Sizes(), std::make_pair(16.0, 10.0));
  view->setFocus();

  const struct {
    Qt::Key key;
    Qt::KeyboardModifiers held;
    int percent;
  } keys[] = {
      {Qt::Key_Equal, Qt::ControlModifier, 110},
      {Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier, 125},
      {Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier, 150},
      {Qt::Key_Minus, Qt::ControlModifier, 125},
      {Qt::Key_0, Qt::ControlModifier, 100},
      {Qt::Key_Equal, Qt::NoModifier, 100},  // no Ctrl: not a zoom key
  };
  for (const auto& k : keys) {
    QTest::keyClick(view, k.key, k.held);
    EXPECT_EQ(zoom.Percent(), k.percent) << k.key;
  }

  CtrlWheel(120);
  EXPECT_EQ(zoom.Percent(), 110);
  // A touchpad's small turns add up to a notch.
  CtrlWheel(60);
  EXPECT_EQ(zoom.Percent(), 110);
  CtrlWheel(60);
  EXPECT_EQ(zoom.Percent(), 125);
  CtrlWheel(-240);
  EXPECT_EQ(zoom.Percent(), 100);

  zoom.SetPercent(150);
  EXPECT_EQ(Sizes(), std::make_pair(24.0, 15.0));
  EXPECT_EQ(Remembered(), 150);
  // A new run starts where this one stopped.
  ui::TPageZoom next(settings);
  EXPECT_EQ(next.Percent(), 150);
}

TEST_F(PageZoom, StepsStopAtEitherEndAndOddSettingsSnapToAStep) {
  ui::TPageZoom zoom(settings);
  for (int i = 0; i < 12; ++i) zoom.ZoomIn();
  EXPECT_EQ(zoom.Percent(), 250);
  for (int i = 0; i < 12; ++i) zoom.ZoomOut();
  EXPECT_EQ(zoom.Percent(), 70);
  EXPECT_EQ(Remembered(), 70);

  const struct {
    const char* written;
    int percent;
  } remembered[] = {{"130", 125}, {"1000", 250}, {"-5", 70}, {"big", 100}};
  for (const auto& r : remembered) {
    QSettings(settings, QSettings::IniFormat).setValue(QStringLiteral("view/zoom"), r.written);
    EXPECT_EQ(ui::TPageZoom(settings).Percent(), r.percent) << r.written;
  }
  // No settings file: nothing is read or written.
  ui::TPageZoom forgetful{QString()};
  forgetful.ZoomIn();
  EXPECT_EQ(forgetful.Percent(), 110);
  EXPECT_EQ(ui::TPageZoom(QString()).Percent(), 100);
}

TEST_F(PageZoom, TheWindowsKeysWorkWhereverTheFocusIsAndCtrlNStaysSwallowed) {
  ui::TPageZoom zoom(settings);
  view->FollowZoom(&zoom);
  ui::AddZoomKeys(window, zoom);
  edit->setFocus();
  QTest::keyClick(edit, Qt::Key_Equal, Qt::ControlModifier);
  EXPECT_EQ(zoom.Percent(), 110);
  QTest::keyClick(edit, Qt::Key_Minus, Qt::ControlModifier);
  QTest::keyClick(edit, Qt::Key_Minus, Qt::ControlModifier);
  EXPECT_EQ(zoom.Percent(), 90);
  // In the view the keys are the view's own: one step per key, not two.
  view->setFocus();
  QTest::keyClick(view, Qt::Key_Equal, Qt::ControlModifier);
  EXPECT_EQ(zoom.Percent(), 100);

  int fired = 0;
  auto* ctrlN = new QAction(&window);
  ctrlN->setShortcut(QKeySequence(QStringLiteral("Ctrl+N")));
  QObject::connect(ctrlN, &QAction::triggered, [&fired] { ++fired; });
  window.addAction(ctrlN);
  QTest::keyClick(view, Qt::Key_N, Qt::ControlModifier);
  EXPECT_EQ(fired, 0);
  EXPECT_EQ(zoom.Percent(), 100);
}

// Zooming a long page keeps the line the reader was at on top.
TEST_F(PageZoom, TheLineAtTheTopStaysThere) {
  std::string entry;
  for (int i = 0; i < 300; ++i) entry += "<p>line " + std::to_string(i) + "</p>";
  ui::WriteFileBytes("html/2.html",
                     "<html><head><link href=\"./encd.css\" rel=\"stylesheet\" "
                     "type=\"text/css\"></head><body>" +
                         entry + "</body></html>");
  ui::TPageZoom zoom(settings);
  view->FollowZoom(&zoom);
  view->Navigate(ui::LocalPathToGbk((dir.path() / "html" / "2.html").string()));
  // A reader who scrolls that far has the whole page in.
  view->CompletePage();
  QTextCursor line = view->document()->find(QStringLiteral("line 150"));
  ASSERT_FALSE(line.isNull());
  view->verticalScrollBar()->setValue(view->verticalScrollBar()->value() +
                                      view->cursorRect(line).top());
  const auto top = [this] {
    return view->cursorForPosition(QPoint(5, 5)).block().text().toStdString();
  };
  ASSERT_EQ(top(), "line 150");
  for (const int percent : {150, 250, 70, 100}) {
    zoom.SetPercent(percent);
    EXPECT_EQ(top(), "line 150") << percent;
  }
}

// A view that follows no zoom shows pages at their own size.
TEST_F(PageZoom, AViewWithoutAZoomKeepsThePagesSize) {
  {
    ui::TPageZoom zoom(settings);
    zoom.SetPercent(200);
    view->FollowZoom(&zoom);
    EXPECT_EQ(Sizes(), std::make_pair(32.0, 20.0));
  }
  // The zoom is gone: the view no longer follows it.
  EXPECT_EQ(view->ZoomPercent(), 100);
  view->FollowZoom(nullptr);
  EXPECT_EQ(Sizes(), std::make_pair(16.0, 10.0));

  // A view without a page font zooms its own font, and back.
  ui::TEmbeddedWB bare;
  QFont own = bare.font();
  own.setPointSizeF(12.0);
  bare.setFont(own);
  ui::TPageZoom zoom(settings);
  zoom.SetPercent(200);
  bare.FollowZoom(&zoom);
  EXPECT_EQ(bare.document()->defaultFont().pointSizeF(), 24.0);
  zoom.Reset();
  EXPECT_EQ(bare.document()->defaultFont().pointSizeF(), 12.0);
}

}  // namespace
